// What the run reads from the programs' terminals, the boxes' numbers and paths, and the size
// of the image a run will make.

#include <QtTest>

#include "fake_platform.h"
#include "image_size.h"
#include "qt_platform.h"
#include "run_checks.h"
#include "run_output.h"

class Run_Text_Test : public QObject {
    Q_OBJECT

private slots:
    void lines_settle_as_a_terminal_leaves_them()
    {
        // Each case: what the program wrote, in pieces; the lines that settled; what stays pending.
        const struct {
            QStringList pieces;
            QStringList lines;
            QString pending;
        } cases[] = {
            {{"Converting a.bin\n", "done\n"}, {"Converting a.bin", "done"}, ""},
            // A line arrives in pieces, a carriage return and its line end apart.
            {{"Conv", "erting\r", "\nnext"}, {"Converting"}, "next"},
            // Progress redrawn, then erased for a message: only the message settles.
            {{"\r 10%  1.0 of 10.0 MiB  1.0 MiB/s\x1b[K", "\r 20%  2.0 of 10.0 MiB  1.0 MiB/s\x1b[K",
              "\r\x1b[KWarning: x\n"},
             {"Warning: x"},
             ""},
            // A progress line left standing at a line end says nothing.
            {{"\r 99%  9.9 of 10.0 MiB  1.0 MiB/s\n"}, {}, ""},
            // Blank lines are kept; the unfinished line keeps only what the terminal still shows.
            {{"\nLBA selected : 40\n\r  5%  1.0 of 20.0 MiB  1.0 MiB/s\x1b[K\r 50%  10.0 of 20.0 MiB  2.0 MiB/s"},
             {"", "LBA selected : 40"},
             "\r 50%  10.0 of 20.0 MiB  2.0 MiB/s"},
        };
        for (const auto& c : cases) {
            QString pending;
            QStringList lines;
            for (const QString& piece : c.pieces)
                lines += take_settled_lines(pending, piece);
            QCOMPARE(lines, c.lines);
            QCOMPARE(pending, c.pending);
        }
    }

    void progress_speed_and_time_left_come_from_the_last_progress_line()
    {
        Step_Progress p = progress_in("\r 10%  1.0 of 10.0 MiB  1.0 MiB/s\x1b[K\r 60%  6.0 of 10.0 MiB  2.0 MiB/s\x1b[K");
        QCOMPARE(p.percent, 60);
        QCOMPARE(p.bytes_per_second, 2.0 * 1024 * 1024);
        QCOMPARE(p.seconds_left, 2.0);
        p = progress_in("\r  0%  0.0 of 10.0 MiB  0.0 MiB/s");
        QCOMPARE(p.percent, 0);
        QCOMPARE(p.seconds_left, -1.0);
        QCOMPARE(progress_in("Converting a.bin").percent, -1);
        QCOMPARE(progress_in("").percent, -1);
    }

    void error_and_warning_lines()
    {
        const QStringList lines = {"Converting", "Warning: a", "Error: the sector size of x is 2352", "  Expected 2048",
                                   "Warning: b", "", ""};
        QCOMPARE(error_lines(lines), QStringList({"Error: the sector size of x is 2352", "  Expected 2048", "Warning: b"}));
        QCOMPARE(warning_lines(lines), QStringList({"Warning: a", "Warning: b"}));
        // Older forms of vintrel's errors start with "Error" too.
        QCOMPARE(error_lines({"a", "Error cannot open file x"}), QStringList({"Error cannot open file x"}));
        QCOMPARE(error_lines({"a", "b", "c", "d", ""}), QStringList({"b", "c", "d"}));
        QCOMPARE(with_names("Error: /t/temp.iso and /t/temp.iso.x in /o/.r1/a.iso",
                            {{"/t/temp.iso", "/in/a.bin"}, {"/o/.r1/a.iso", "/o/a.iso"}}),
                 QString("Error: /in/a.bin and /in/a.bin.x in /o/a.iso"));
    }

    void sector_numbers_move_past_the_hole_and_counts_stay()
    {
        // A hole of 11931 sectors inserted at sector 300.
        const QString beyond = "Warning: 2 sectors are damaged beyond repair and kept as read (1 of them unreadable: all zeros): ";
        const struct {
            QString line;
            QString moved;
        } cases[] = {
            {beyond + "sector 40 in DATA/A.BIN, sector 5000 in DATA/BIG.PAK",
             beyond + "sector 40 in DATA/A.BIN, sector 16931 in DATA/BIG.PAK"},
            // The first sector of the hole moves, the one before it stays; "and N more" is a count.
            {"Warning: 12 sectors are damaged beyond repair and kept as read: sector 299 in no file, sector 300 in "
             "B.BIN, sector 4294967295, and 10 more",
             "Warning: 12 sectors are damaged beyond repair and kept as read: sector 299 in no file, sector 12231 in "
             "B.BIN, sector 4294979226, and 10 more"},
            {"Warning: 1 sector carries the address of another sector, so sectors may be missing or repeated in the "
             "image: sector 1200 in DATA/A.BIN",
             "Warning: 1 sector carries the address of another sector, so sectors may be missing or repeated in the "
             "image: sector 13131 in DATA/A.BIN"},
            {"Warning: 3 sectors were damaged and repaired with the error correction code (P and Q parity) of the sector",
             "Warning: 3 sectors were damaged and repaired with the error correction code (P and Q parity) of the sector"},
            {"Warning: MOVIE.STR is stored in 400 XA form-2 sectors; an ISO image keeps 2048 of their 2324 bytes, so it "
             "will not play back correctly",
             "Warning: MOVIE.STR is stored in 400 XA form-2 sectors; an ISO image keeps 2048 of their 2324 bytes, so it "
             "will not play back correctly"},
        };
        for (const auto& c : cases)
            QCOMPARE(with_moved_sectors(c.line, 300, 11931), c.moved);
        // vintrel's lines tell the hole: the start it chose and the count it inserted.
        const QStringList told = {"LBA selected : 300", "Creating new image.", "Finished inserting 11932 sectors...",
                                  "Moving File contents..."};
        quint32 start = 0, count = 0;
        QVERIFY(told_number(told, "^LBA selected : (\\d+)$", start));
        QVERIFY(told_number(told, "^Finished inserting (\\d+) sectors", count));
        QCOMPARE(start, 300u);
        QCOMPARE(count, 11932u);
        QVERIFY(!told_number({"LBA selected : 99999999999", "LBA selected : x"}, "^LBA selected : (\\d+)$", start));
    }

    void numbers_of_the_boxes()
    {
        const struct {
            const char* text;
            bool ok;
            quint32 value;
        } cases[] = {{"0", true, 0},          {" 12231 ", true, 12231},     {"007", true, 7},
                     {"4294967295", true, 4294967295u}, {"4294967296", false, 0}, {"99999999999", false, 0},
                     {"", false, 0},          {"-5", false, 0},             {"+5", true, 5},
                     {" +0727\t", true, 727},   {"+", false, 0},              {"+-5", false, 0},
                     {"1 2", false, 0},       {"0x1F", false, 0},           {"\u0661", false, 0}};
        for (const auto& c : cases) {
            quint32 value = 12345;
            QCOMPARE(box_number(QString::fromUtf8(c.text), value), c.ok);
            if (c.ok)
                QCOMPARE(value, c.value);
        }
    }

    void paths_of_the_boxes_and_filters_of_the_dialogs()
    {
        QCOMPARE(box_path("  /in/./a b.bin "), QString("/in/a b.bin"));
        QCOMPARE(box_path("file:///in/a%20b.cue"), QString("/in/a b.cue"));
        QCOMPARE(box_path("a.bin"), QDir::currentPath() + "/a.bin");
        QCOMPARE(box_path(" "), QString());
        // The home folder, as a shell reads ~; another user's ~name is left as a name.
        QCOMPARE(box_path(" ~/games/a.iso"), QDir::homePath() + "/games/a.iso");
        QCOMPARE(box_path("~"), QDir::cleanPath(QDir::homePath()));
        QCOMPARE(box_path("~other/a.iso"), QDir::currentPath() + "/~other/a.iso");
        QCOMPARE(qt_filter("CD images (*.cue *.bin)|*.cue *.bin|All files (*)|*"), QString("CD images (*.cue *.bin);;All files (*)"));
        QCOMPARE(qt_filter("Bin image (*.bin) |*.bin|Iso|*.iso"), QString("Bin image (*.bin);;Iso (*.iso)"));
    }

    void sizes_read_as_a_user_reads_them()
    {
        QCOMPARE(size_text(1), QString("1 byte"));
        QCOMPARE(size_text(999999), QString("999999 bytes"));
        QCOMPARE(size_text(1000000), QString("1.0 MB"));
        QCOMPARE(size_text(734003200), QString("734.0 MB"));
        QCOMPARE(size_text(4294967295LL), QString("4.3 GB"));
        QCOMPARE(shell_line({"/a b/bin2iso", "it's.cue", "/plain/x.iso"}), QString("'/a b/bin2iso' 'it'\\''s.cue' /plain/x.iso"));
    }

    void the_converted_image_size_from_each_kind_of_input()
    {
        Fake_Platform p;
        const QByteArray sync = QByteArray::fromHex("00ffffffffffffffffffff00");
        // 1000 raw sectors with their sync pattern; an ISO image as long as 2352 of its sectors
        // would be; 2336-byte sectors without one.
        p.files["/in/raw.bin"] = {sync + "rest", 2352 * 1000, true};
        p.files["/in/iso.bin"] = {"CD001", 2048 * 2352, true};
        p.files["/in/m2.img"] = {"\0\0\x08\0", 2336 * 1000, true};
        p.files["/in/game.iso"] = {"CD001", 2048 * 500, true};
        // A cue sheet with quoted and bare names, one missing; a CloneCD set; CHDs of version 5 and 4.
        p.files["/in/game.cue"] = {"REM x\r\nFILE \"raw.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\nfile m2.img binary\r\n"
                                   "FILE \"gone.bin\" BINARY\r\n",
                                   -1, true};
        p.files["/in/clone.ccd"] = {"[CloneCD]", -1, true};
        p.files["/in/clone.img"] = {sync, 2352 * 10, true};
        QByteArray v5 = QByteArray("MComprHD") + QByteArray::fromHex("0000007c00000005") + QByteArray(16, 'c') +
                        QByteArray::fromHex("00000000005b8a60");  // 5997600 bytes: 2450 frames of 2448
        QByteArray v4 = QByteArray("MComprHD") + QByteArray::fromHex("0000006c00000004") + QByteArray(12, '\0') +
                        QByteArray::fromHex("0000000000025428") + QByteArray(4, '\0');  // 152616 bytes: 62 whole frames
        p.files["/in/v5.chd"] = {v5, 1000000, true};
        p.files["/in/v4.chd"] = {v4, 50000, true};
        p.files["/in/bad.chd"] = {"junk", 10, true};
        const struct {
            const char* input;
            qint64 bytes;
        } cases[] = {{"/in/raw.bin", 2048 * 1000},  {"/in/iso.bin", 2048 * 2352}, {"/in/m2.img", 2048 * 1000},
                     {"/in/game.iso", 2048 * 500},  {"/in/game.cue", 2048 * 2000}, {"/in/clone.ccd", 2048 * 10},
                     {"/in/v5.chd", 2048 * 2450},   {"/in/v4.chd", 2048 * 62},     {"/in/bad.chd", 0},
                     {"/in/missing.bin", 0}};
        for (const auto& c : cases) {
            QCOMPARE(iso_size_estimate(p, c.input), c.bytes);
            // What chdman extracts of a CHD first: the same sectors, raw.
            QCOMPARE(extracted_size(p, c.input), QString(c.input).endsWith(".chd") ? c.bytes / 2048 * 2352 : 0);
        }
        QCOMPARE(image_files(p, "/in/game.cue"), QStringList({"/in/game.cue", "/in/raw.bin", "/in/m2.img", "/in/gone.bin"}));
        QCOMPARE(image_files(p, "/in/clone.ccd"), QStringList({"/in/clone.ccd", "/in/clone.img", "/in/clone.sub"}));
        // A lone image: with the descriptions bin2iso may find beside it, and what they name.
        QCOMPARE(image_files(p, "/in/raw.bin"),
                 QStringList({"/in/raw.bin", "/in/raw.cue", "/in/raw.ccd", "/in/raw.sub"}));
        p.files["/in/raw.cue"] = {"FILE raw.bin BINARY\nFILE \"raw (2).bin\" BINARY\n", -1, true};
        QCOMPARE(image_files(p, "/in/raw.bin"), QStringList({"/in/raw.bin", "/in/raw.cue", "/in/raw.ccd", "/in/raw.sub",
                                                             "/in/raw.bin", "/in/raw (2).bin"}));
        QCOMPARE(image_files(p, "/in/v5.chd"), QStringList({"/in/v5.chd"}));
    }
};

QTEST_GUILESS_MAIN(Run_Text_Test)
#include "run_text_test.moc"
