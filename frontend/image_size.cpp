#include "image_size.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Bytes of a raw sector with its sync pattern, of a mode 2 sector without, of a user sector.
constexpr qint64 RAW_SECTOR = 2352;
constexpr qint64 MODE2_SECTOR = 2336;
constexpr qint64 USER_SECTOR = 2048;
// A CD frame in a CHD: the raw sector and its 96 bytes of subcode.
constexpr qint64 CHD_FRAME = RAW_SECTOR + 96;
// How much of a cue sheet is read; real ones are a few kilobytes.
constexpr qint64 CUE_BYTES = 256 * 1024;
// The sync pattern that opens every raw data sector (ECMA-130, 14.3).
const QByteArray SYNC = QByteArray::fromHex("00ffffffffffffffffffff00");

// Sectors of size bytes needed for bytes bytes, rounded up.
qint64 sectors(qint64 bytes, qint64 size)
{
    return (bytes + size - 1) / size;
}

// The user data of one image file: the whole of it unless it holds raw sectors.
qint64 data_bytes(Platform& platform, const QString& path)
{
    const File_Facts facts = platform.file_facts(path);
    if (!facts.exists || facts.folder)
        return 0;
    if (platform.read_start(path, SYNC.size()) == SYNC)
        return sectors(facts.size, RAW_SECTOR) * USER_SECTOR;
    if (facts.size % MODE2_SECTOR == 0 && facts.size % USER_SECTOR != 0)
        return facts.size / MODE2_SECTOR * USER_SECTOR;
    return facts.size;
}

// A big-endian number of n bytes at offset of bytes.
quint64 big_endian(const QByteArray& bytes, int offset, int n)
{
    quint64 value = 0;
    for (int i = 0; i < n; ++i)
        value = value << 8 | quint8(bytes[offset + i]);
    return value;
}

// The files that a cue sheet names (FILE "name" TYPE), beside the sheet unless absolute.
QStringList cue_files(Platform& platform, const QString& cue)
{
    static const QRegularExpression file_line(QStringLiteral("^\\s*FILE\\s+(\"([^\"]*)\"|(\\S+))\\s"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString folder = QFileInfo(cue).path();
    QStringList files;
    for (const QString& line : QString::fromUtf8(platform.read_start(cue, CUE_BYTES)).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = file_line.match(line);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
        files << QDir::cleanPath(QFileInfo(name).isAbsolute() ? name : folder + "/" + name);
    }
    return files;
}

// The image file of a CloneCD control file: NAME.img beside NAME.ccd.
QString clone_image(const QString& ccd)
{
    const QFileInfo info(ccd);
    return info.path() + "/" + info.completeBaseName() + ".img";
}

// A CHD's sectors from its header (version 3 to 5): its logical bytes in CD frames, or in
// 2048-byte sectors for a DVD (a version-5 header's unit bytes, at byte 60, say 2048); dvd
// tells which.
qint64 chd_sectors(Platform& platform, const QString& chd, bool* dvd = nullptr)
{
    const QByteArray head = platform.read_start(chd, 64);
    if (head.size() < 40 || !head.startsWith("MComprHD"))
        return 0;
    const quint64 version = big_endian(head, 12, 4);
    if (version < 3)
        return 0;
    const quint64 logical = big_endian(head, version >= 5 ? 32 : 28, 8);
    const bool units_2048 = version == 5 && head.size() >= 64 && big_endian(head, 60, 4) == USER_SECTOR;
    if (dvd != nullptr)
        *dvd = units_2048;
    return qint64(logical / (units_2048 ? USER_SECTOR : CHD_FRAME));
}

// Whether input names a CHD.
bool is_chd(const QString& input)
{
    return QFileInfo(input).suffix().toLower() == QLatin1String("chd");
}

}  // namespace

qint64 iso_size_estimate(Platform& platform, const QString& input)
{
    const QFileInfo info(input);
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("cue")) {
        qint64 total = 0;
        for (const QString& file : cue_files(platform, input))
            total += data_bytes(platform, file);
        return total;
    }
    if (suffix == QLatin1String("ccd"))
        return data_bytes(platform, clone_image(input));
    if (is_chd(input))
        return chd_sectors(platform, input) * USER_SECTOR;
    return data_bytes(platform, input);
}

qint64 extracted_size(Platform& platform, const QString& input)
{
    bool dvd = false;
    const qint64 sectors = is_chd(input) ? chd_sectors(platform, input, &dvd) : 0;
    return sectors * (dvd ? USER_SECTOR : RAW_SECTOR);
}

QStringList image_files(Platform& platform, const QString& input)
{
    const QFileInfo info(input);
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("cue"))
        return QStringList{input} + cue_files(platform, input);
    const QString stem = info.path() + "/" + info.completeBaseName();
    if (suffix == QLatin1String("ccd"))
        return {input, clone_image(input), stem + ".sub"};
    if (is_chd(input))
        return {input};
    // bin2iso takes a cue sheet or CloneCD description beside a lone image as its layout,
    // and with it every file the sheet names and the CloneCD subchannel file.
    QStringList parts = {input, stem + ".cue", stem + ".ccd", stem + ".sub"};
    if (platform.file_facts(stem + ".cue").exists)
        parts += cue_files(platform, stem + ".cue");
    return parts;
}
