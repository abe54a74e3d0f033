#include "run_checks.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "image_size.h"

namespace {

const char* const DUMMY_NEEDS_OUTPUT = "Select the name of the dummy you wish to create in the output box";
const char* const NEEDS_INPUT = "Select the raw image to convert in the input box";
const char* const NEEDS_OUTPUT = "Select the name of the new image in the output box";
const char* const BAD_LBA =
    "The Lba box must hold the sector where the hole starts: a whole number from 0 to 4294967295.";
const char* const BAD_SIZE =
    "The Size box must hold the size of the dummy file in bytes: a whole number from 0 to 4294967295.";

// What keeps a program of the run from being run, or an empty text.
QString program_refusal(Platform& platform, const QString& program)
{
    const QFileInfo path(program);
    const QString reinstall = "; install VintrelFrontEnd again, which brings it.";
    const File_Facts facts = platform.file_facts(program);
    if (!facts.exists)
        return "The program " + path.fileName() + " is missing from " + path.absolutePath() +
               ", the folder VintrelFrontEnd runs it from" + reinstall;
    if (facts.folder || !facts.executable)
        return "The program " + path.fileName() + " in " + path.absolutePath() + " cannot be run (" +
               (facts.folder ? QStringLiteral("it is a folder") : facts.reason) + ")" + reinstall;
    return QString();
}

// What is wrong with the input image, or an empty text.
QString input_refusal(Platform& platform, const QString& input)
{
    const File_Facts facts = platform.file_facts(input);
    if (!facts.exists)
        return "The input image " + input + " does not exist.";
    if (facts.folder)
        return input + " is a folder; choose the image in it as the input.";
    if (!facts.other.isEmpty())
        return "The input image " + input + " is " + facts.other + ", not a file; choose an image file as the input.";
    if (!facts.readable)
        return "The input image " + input + " cannot be read: " + facts.reason + ".";
    return QString();
}

// What is wrong with the output's name and folder, or an empty text; target is the file the
// run writes, storage tells of its folder.
QString output_refusal(Platform& platform, const Run_Request& request, const QString& input, const QString& output,
                       Output_Target& target, Storage& storage)
{
    const QStringList parts = input.isEmpty() ? QStringList() : image_files(platform, input);
    for (const QString& part : parts) {
        if (part != output && !platform.same_file(part, output))
            continue;
        return "The output " + request.output.trimmed() +
               (part == parts.first() ? QString(" is the input image itself")
                                      : " is " + part + ", a part of the input image " + input) +
               "; choose another name, so that the input is not overwritten.";
    }
    if (platform.file_facts(output).folder)
        return output + " is a folder; choose a file name for the output.";
    QString reason;
    if (!platform.output_target(output, target, reason))
        return "The output " + request.output.trimmed() + " " + reason + "; choose another name for the output.";
    // The new file is put in place beside the file it replaces, where links lead.
    const QString folder = QFileInfo(target.path).absolutePath();
    const File_Facts facts = platform.file_facts(folder);
    if (!facts.exists || !facts.folder)
        return "The folder " + folder + " of the output does not exist.";
    storage = platform.storage(folder);
    if (!storage.writable)
        return "The folder " + folder + " cannot be written (" + storage.reason +
               "); choose another place for the output.";
    return QString();
}

}  // namespace

QString box_path(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    QString path = trimmed.startsWith(QLatin1String("file:")) ? QUrl(trimmed).toLocalFile() : trimmed;
    // The home folder, as a shell reads it.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool box_number(const QString& text, quint32& value)
{
    QString digits = text.trimmed();
    // A sign, as vintrel reads one; a minus would turn the number around modulo 2^32.
    if (digits.startsWith(QLatin1Char('+')))
        digits.remove(0, 1);
    if (digits.isEmpty())
        return false;
    qulonglong n = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        n = n * 10 + qulonglong(c.unicode() - '0');
        if (n > 4294967295ULL)
            return false;
    }
    value = quint32(n);
    return true;
}

QString refusal(const Run_Request& request, Platform& platform, Output_Target& target, Run_Placement& placement)
{
    // Dummy Creator has no input, whatever the locked Input box still holds.
    const QString input = request.mode == MODE_DUMMY ? QString() : box_path(request.input);
    const QString output = box_path(request.output);
    // The programs first: no entry of the user's can make up for a missing one.
    for (const QString& program : request.mode == MODE_DUMMY ? QStringList{request.vintrel}
                                                              : QStringList{request.converter, request.vintrel}) {
        const QString refused = program_refusal(platform, program);
        if (!refused.isEmpty())
            return refused;
    }
    quint32 number = 0;
    if (request.mode == MODE_DUMMY) {
        if (output.isEmpty())
            return DUMMY_NEEDS_OUTPUT;
        if (!box_number(request.size, number))
            return BAD_SIZE;
    } else {
        if (input.isEmpty())
            return NEEDS_INPUT;
        if (output.isEmpty())
            return NEEDS_OUTPUT;
        if (request.mode == MODE_NORMAL && !box_number(request.lba, number))
            return BAD_LBA;
        const QString refused = input_refusal(platform, input);
        if (!refused.isEmpty())
            return refused;
    }
    Storage out;
    const QString refused = output_refusal(platform, request, input, output, target, out);
    if (!refused.isEmpty())
        return refused;
    Run_Sizes sizes;
    if (request.mode == MODE_DUMMY) {
        sizes.dummy = number;
    } else {
        sizes.converted = iso_size_estimate(platform, input);
        sizes.extracted = extracted_size(platform, input);
    }
    return room_refusal(request.mode, sizes, QFileInfo(target.path).absolutePath(), out,
                        platform.storage(platform.temporary_folder()), placement);
}
