/*
 * Drives `quelta tag` as a separate process through runQuelta and checks each verb against outside
 * readers (mutagenTags, mutagenView) and against raw file bytes. Every test builds its MP3s
 * through fixtures_ inside the one temporary folder dir_, so tests and data rows that write must
 * use different names. Writing verbs are checked for what they change and for the bytes they leave
 * alone. Under -n or a failed write, the file and its folder must stay untouched. Exit codes
 * follow one scheme for every verb, which exitCodes checks.
 */
#include "QueltaRun.h"
#include "support/FileSizeLimit.h"
#include "support/Mp3Fixtures.h"
#include "support/OutsideReaders.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

// `quelta tag`: what each command writes, read back by mutagen, and what it
// leaves alone.
class TagCommandTest : public QObject {
    Q_OBJECT
  private slots:
    void showAgreesWithMutagen();
    void setPutsGivenFieldsOverPresentOnes();
    void setAddsAnId3v2TagOnlyWhenAsked();
    void genreByNameOrNumber_data();
    void genreByNameOrNumber();
    void refusedValuesWriteNothing_data();
    void refusedValuesWriteNothing();
    void exitCodes_data();
    void exitCodes();
    void dryRunWritesNothing_data();
    void dryRunWritesNothing();
    void writeFailureLosesNothing();
    void clearRemovesOnlyTheNamedTags_data();
    void clearRemovesOnlyTheNamedTags();
    void exportWritesSixLinesPerFile();
    void showThenImportChangesNothing();
    void importAppliesEditedLines();
    void importRefusesAMalformedFileWhole();
    void renameNeverPutsTwoFilesOnOneName_data();
    void renameNeverPutsTwoFilesOnOneName();
    void renameDryRunWritesNothing();
    void fromNameSetsFieldsOfTheName();

  private:
    // A file with both tags; the ID3v2 title is longer than ID3v1 holds.
    QString tagged(const QString& name);

    // Declared before fixtures_ so that it already exists when fixtures_ is built from its path,
    // since members are initialised in declaration order.
    QTemporaryDir dir_;
    Mp3Fixtures fixtures_{dir_.path()};
};

QString TagCommandTest::tagged(const QString& name) {
    // The 37-character title fits only the ID3v2 tag, and ID3v1 keeps its first 30 characters, as
    // the export test shows with "A title longer than thirty cha".
    return fixtures_.mp3(name,
                         {"--tt", "A title longer than thirty characters", "--ta", "Band", "--tl",
                          "Record", "--ty", "1999", "--tc", "note", "--tg", "Rock", "--add-id3v2"});
}

void TagCommandTest::showAgreesWithMutagen() {
    const QString path = tagged("show.mp3");
    const QueltaResult result = runQuelta({"--json", "tag", "show", path});
    QCOMPARE(result.exitCode, 0);
    // With --json each file gives one JSON line, and here the first line is the only file.
    const QJsonObject file = result.jsonLines().value(0);
    const QJsonObject reference = mutagenTags(path);
    for (const char* tag : {"id3v1", "id3v2"}) {
        const QJsonObject shown = file[tag].toObject();
        const QJsonObject expected = reference[tag].toObject();
        for (const char* field : {"artist", "album", "title", "comment"})
            QCOMPARE(shown[field].toString(), expected[field].toString());
        // The program reports the year as a number and mutagen reports it as text, so 1999 is
        // compared as "1999".
        QCOMPARE(QString::number(shown["year"].toInt()), expected["year"].toString());
    }
    // The program shows the ID3v1 genre by name, while mutagen reports the ID3v1 genre as its
    // number (17 in the set test), so only the ID3v2 genre is compared with the reference.
    QCOMPARE(file["id3v1"].toObject()["genre"].toString(), "Rock");
    QCOMPARE(file["id3v2"].toObject()["genre"].toString(),
             reference["id3v2"].toObject()["genre"].toString());
    QCOMPARE(file["id3v2"].toObject()["version"].toString(),
             reference["id3v2"].toObject()["version"].toString());
    QCOMPARE(file["id3v2"].toObject()["title"].toString(), "A title longer than thirty characters");
}

void TagCommandTest::setPutsGivenFieldsOverPresentOnes() {
    const QString path = tagged("set.mp3");
    const QueltaResult result =
        runQuelta({"tag", "set", "--artist", "Other band", "--year", "2004", path});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject tags = mutagenTags(path);
    const QJsonObject id3v1 = tags["id3v1"].toObject();
    const QJsonObject id3v2 = tags["id3v2"].toObject();
    QCOMPARE(id3v1["artist"].toString(), "Other band");
    QCOMPARE(id3v1["year"].toString(), "2004");
    QCOMPARE(id3v1["album"].toString(), "Record");
    // The genre was not given, so the ID3v1 number the fixture wrote for Rock stays 17.
    QCOMPARE(id3v1["genre"].toString(), "17");
    QCOMPARE(id3v2["artist"].toString(), "Other band");
    QCOMPARE(id3v2["year"].toString(), "2004");
    // Fields not given keep their frames, even where ID3v1 holds less.
    QCOMPARE(id3v2["title"].toString(), "A title longer than thirty characters");
    // The tag keeps the version the fixture wrote, unlike a tag created by the command, which is
    // 2.4.0.
    QCOMPARE(id3v2["version"].toString(), "2.3.0");
}

void TagCommandTest::setAddsAnId3v2TagOnlyWhenAsked() {
    const QString plain = fixtures_.mp3("plain.mp3");
    QCOMPARE(runQuelta({"tag", "set", "--title", "Song", plain}).exitCode, 0);
    QJsonObject tags = mutagenTags(plain);
    QCOMPARE(tags["id3v1"].toObject()["title"].toString(), "Song");
    // Without --id3v2 the plain fixture gets only an ID3v1 tag, and null means mutagen found no
    // ID3v2 tag.
    QVERIFY(tags["id3v2"].isNull());

    // Bytes before the ID3v1 tag, taken before any ID3v2 tag exists, so the check below shows the
    // new tag was put in front of unchanged audio.
    const QByteArray audio = withoutId3v1(fileBytes(plain));
    QCOMPARE(runQuelta({"tag", "set", "--id3v2", "--album", "Ünïcode record", plain}).exitCode, 0);
    tags = mutagenTags(plain);
    QCOMPARE(tags["id3v2"].toObject()["version"].toString(), "2.4.0");
    QCOMPARE(tags["id3v2"].toObject()["album"].toString(), "Ünïcode record");
    // A new ID3v2 tag carries only the fields given, none copied over from ID3v1.
    QCOMPARE(tags["id3v2"].toObject()["title"].toString(), ""); // only the given fields
    QCOMPARE(tags["id3v1"].toObject()["title"].toString(), "Song");
    QVERIFY(withoutId3v1(fileBytes(plain)).endsWith(audio));
    // The stream still reads as MPEG layer 3 after a tag is put in front of it.
    QCOMPARE(mutagenView(plain)["stream"].toObject()["layer"].toInt(), 3);
}

void TagCommandTest::genreByNameOrNumber_data() {
    QTest::addColumn<QString>("genre");
    QTest::addColumn<QString>("number");
    // Each row gives the text passed to --genre and the ID3v1 genre number mutagen must then read.
    QTest::newRow("table name") << "Rock"
                                << "17";
    QTest::newRow("any case") << "show tunes"
                              << "69";
    QTest::newRow("second name") << "Caberet"
                                 << "65";
    // A name accepted although the program's table lacks it, still mapped to a number.
    QTest::newRow("standard name outside the table") << "Humour"
                                                     << "100";
    QTest::newRow("number") << "13"
                            << "13";
}

void TagCommandTest::genreByNameOrNumber() {
    QFETCH(QString, genre);
    QFETCH(QString, number);
    const QString path = fixtures_.mp3("genre.mp3");
    QCOMPARE(runQuelta({"tag", "set", "--genre", genre, path}).exitCode, 0);
    QCOMPARE(mutagenTags(path)["id3v1"].toObject()["genre"].toString(), number);
}

void TagCommandTest::refusedValuesWriteNothing_data() {
    QTest::addColumn<QStringList>("options");
    // Each row must make `tag set` refuse before writing, with exit code 2, a message on stderr
    // and the file byte for byte as before. The last row asks for an ID3v2 tag but names no field.
    QTest::newRow("year with letters") << QStringList{"--year", "19x9"};
    QTest::newRow("year too large") << QStringList{"--year", "10000"};
    QTest::newRow("unknown genre") << QStringList{"--genre", "Polka Punk"};
    QTest::newRow("genre above 255") << QStringList{"--genre", "256"};
    QTest::newRow("no field") << QStringList{"--id3v2"};
}

void TagCommandTest::refusedValuesWriteNothing() {
    QFETCH(QStringList, options);
    const QString path = tagged("refused.mp3");
    const QByteArray before = fileBytes(path);
    const QueltaResult result = runQuelta(QStringList{"tag", "set"} + options + QStringList{path});
    QCOMPARE(result.exitCode, 2);
    QVERIFY(!result.err.isEmpty());
    QCOMPARE(fileBytes(path), before);
}

// Every verb, the writing ones as dry runs so that the fixtures stay as they are.
void TagCommandTest::exitCodes_data() {
    // Rows are built here once, so every fixture exists before any row runs; the text file has an
    // .mp3 name but holds no audio.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    const QString good = fixtures_.mp3("good.mp3");
    const QString text = fixtures_.file("text.mp3", "not audio at all");
    const QString missing = fixtures_.path("missing.mp3");
    const std::pair<const char*, QStringList> commands[] = {
        {"show", {}},
        {"set", {"-n", "--title", "T"}},
        {"clear", {"-n"}},
        {"export", {"-n", "-o", fixtures_.path("export.txt")}},
        {"rename", {"-n", "--template", "renamed {title}"}},
        {"from-name", {"-n", "--pattern", "{title}"}}};
    for (const auto& [verb, options] : commands) {
        const QStringList command = QStringList{"tag", verb} + options;
        // The scheme for each verb is 0 when all files succeed, 3 when the only file fails, 1 when
        // one of several fails, and 2 for a usage error such as an unknown option.
        QTest::addRow("%s good file", verb) << command + QStringList{good} << 0;
        QTest::addRow("%s missing file", verb) << command + QStringList{missing} << 3;
        QTest::addRow("%s not an MP3", verb) << command + QStringList{text} << 3;
        QTest::addRow("%s failing among good ones", verb)
            << command + QStringList{good, missing} << 1;
        QTest::addRow("%s bad option", verb) << command + QStringList{"--bad", good} << 2;
    }
    // An output path in a folder that does not exist fails the run with 1, not with the usage
    // code.
    QTest::newRow("export unwritable output")
        << QStringList{"tag", "export", "-o", fixtures_.path("no-folder/export.txt"), good} << 1;
    QTest::newRow("rename without a template") << QStringList{"tag", "rename", good} << 2;
    QTest::newRow("rename unknown field")
        << QStringList{"tag", "rename", "--template", "{band}", good} << 2;
    QTest::newRow("from-name name not matching")
        << QStringList{"tag", "from-name", "--pattern", "{artist} - {title}", good} << 3;
    QTest::newRow("import missing file") << QStringList{"tag", "import", missing} << 3;
    QTest::newRow("no verb") << QStringList{"tag"} << 2;
}

void TagCommandTest::exitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    // exitCodeFault runs the arguments and returns an empty string when the exit code matches,
    // else a text describing the mismatch.
    const QString fault = exitCodeFault(arguments, exitCode);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TagCommandTest::dryRunWritesNothing_data() {
    QTest::addColumn<QStringList>("options");
    // %1 is later replaced by each row's own folder, so the export and import paths land inside
    // it.
    QTest::newRow("set") << QStringList{"set", "--id3v2", "--title", "New", "--genre", "Pop"};
    QTest::newRow("clear") << QStringList{"clear"};
    QTest::newRow("export") << QStringList{"export", "-o", "%1/export.txt"};
    QTest::newRow("import") << QStringList{"import", "%1/edited.jsonl"};
    QTest::newRow("rename") << QStringList{"rename", "--template", "{artist} - {title}"};
    QTest::newRow("from-name") << QStringList{"from-name", "--pattern", "{artist}"};
}

// Each writing verb with -n: what it would do is printed, and neither the
// file nor its folder changes.
void TagCommandTest::dryRunWritesNothing() {
    QFETCH(QStringList, options);
    // One folder per data row, named after the row tag, keeps other rows' files out of the listing
    // comparison.
    const QString folder = fixtures_.path(QStringLiteral("dry-run-") + QTest::currentDataTag());
    QDir().mkpath(folder);
    // tagged and fixtures_.file take paths relative to dir_, so the folder's last component is put
    // in front to place the files inside it.
    const QString path = tagged(QFileInfo(folder).fileName() + "/song.mp3");
    fixtures_.file(QFileInfo(folder).fileName() + "/edited.jsonl",
                   "{\"path\":\"" + path.toUtf8() + "\",\"id3v1\":null,\"id3v2\":null}\n");
    const QByteArray before = fileBytes(path);
    // The listing is taken after the fixtures and before the run, hidden entries included, so a
    // stray temporary file would also show.
    const QStringList listing = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);
    options.replaceInStrings("%1", folder);
    const QString verb = options.takeFirst();
    // import reads its paths from the JSONL file, so no MP3 path is passed to it.
    const QStringList files = verb == "import" ? QStringList{} : QStringList{path};
    const QueltaResult result =
        runQuelta(QStringList{"--json", "tag", verb, "-n"} + options + files);
    QCOMPARE(result.exitCode, 0);
    // The last JSON line is the run's summary, which must report the dry run.
    QVERIFY(result.jsonLines().last()["dryRun"].toBool());
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden), listing);
}

// A full disk, made by a file size limit that the program inherits: no
// room for a tag at the end, nor for a copy with a tag in front.
void TagCommandTest::writeFailureLosesNothing() {
    const QString path = fixtures_.mp3("full.mp3");
    const QByteArray before = fileBytes(path);
    const QStringList listing = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden);
    QueltaResult result;
    {
        // The limit equals the file's current size, so any write that grows the file, or that
        // builds an equally large copy with a tag, fails. The block ends the limit before the
        // checks run.
        const FileSizeLimit limit(static_cast<rlim_t>(before.size()));
        result = runQuelta({"tag", "set", "--id3v2", "--title", "T", path});
    }
    QCOMPARE(result.exitCode, 1);
    // The error message names the file that could not be written.
    QVERIFY(result.err.contains("full.mp3"));
    QCOMPARE(fileBytes(path), before);
    // The listing is the same as before, so no partial copy or temporary file is left next to the
    // MP3.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden), listing);
}

// The size of the ID3v2 tag that opens `bytes`, read here apart from the
// program's own reader.
static qsizetype id3v2Size(const QByteArray& bytes) {
    // Without an ID3v2 header the whole buffer counts as audio.
    if (!bytes.startsWith("ID3"))
        return 0;
    qsizetype size = 0;
    // Bytes 6 to 9 hold the size as four 7-bit groups with each top bit ignored; for 00 00 02 01
    // the loop gives 2 << 7 | 1 = 257.
    for (int i = 6; i < 10; ++i)
        size = size << 7 | (uchar(bytes[i]) & 0x7F);
    // The stored size leaves out the 10-byte header, so 257 gives 267 bytes to skip.
    return 10 + size;
}

void TagCommandTest::clearRemovesOnlyTheNamedTags_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("id3v1Left");
    QTest::addColumn<bool>("id3v2Left");
    // Each row gives the options passed to clear, then whether an ID3v1 and an ID3v2 tag must
    // remain afterwards.
    QTest::newRow("--v1") << QStringList{"--v1"} << false << true;
    QTest::newRow("--v2") << QStringList{"--v2"} << true << false;
    QTest::newRow("both by default") << QStringList{} << false << false;
}

void TagCommandTest::clearRemovesOnlyTheNamedTags() {
    QFETCH(QStringList, options);
    QFETCH(bool, id3v1Left);
    QFETCH(bool, id3v2Left);
    const QString path = tagged("clear.mp3");
    const QByteArray before = fileBytes(path);
    // The audio between the tags, compared after the clear to show that only tag bytes were
    // removed.
    const QByteArray audio = withoutId3v1(before).mid(id3v2Size(before));
    QCOMPARE(runQuelta(QStringList{"tag", "clear"} + options + QStringList{path}).exitCode, 0);
    const QJsonObject tags = mutagenTags(path);
    QCOMPARE(!tags["id3v1"].isNull(), id3v1Left);
    QCOMPARE(!tags["id3v2"].isNull(), id3v2Left);
    const QByteArray after = fileBytes(path);
    QCOMPARE(withoutId3v1(after).mid(id3v2Size(after)), audio);
    // A second run finds nothing left to remove and changes nothing.
    QCOMPARE(runQuelta(QStringList{"tag", "clear"} + options + QStringList{path}).exitCode, 0);
    QCOMPARE(fileBytes(path), after);
}

void TagCommandTest::exportWritesSixLinesPerFile() {
    const QString first = tagged("first.mp3");
    const QString second = fixtures_.mp3("second.mp3", {"--tt", "Zweite", "--ty", "2001"});
    // The output already holds text, to show that export replaces it rather than appending.
    const QString output = fixtures_.file("export.txt", "old content that is replaced\r\n");
    QCOMPARE(runQuelta({"tag", "export", "-o", output, first, second}).exitCode, 0);
    // Six CRLF lines per file, each label and value separated by a colon and two spaces. The title
    // is cut to the 30 characters ID3v1 holds, and fields the second file lacks get empty values.
    QCOMPARE(fileBytes(output), QByteArray("Artist:  Band\r\nAlbum:  Record\r\n"
                                           "Song Title:  A title longer than thirty cha\r\n"
                                           "Year:  1999\r\nComments:  note\r\nGenre:  Rock\r\n"
                                           "Artist:  \r\nAlbum:  \r\nSong Title:  Zweite\r\n"
                                           "Year:  2001\r\nComments:  \r\nGenre:  \r\n"));
    const QByteArray exported = fileBytes(output);
    // A dry run with -o leaves the export already written byte for byte as it was.
    QCOMPARE(runQuelta({"tag", "export", "-n", "-o", output, second}).exitCode, 0);
    QCOMPARE(fileBytes(output), exported);
}

void TagCommandTest::showThenImportChangesNothing() {
    // Covers both tags, ID3v1 only, ID3v2 only with non-ASCII text, and no tag at all.
    const QStringList files{tagged("both.mp3"),
                            fixtures_.mp3("v1.mp3", {"--tt", "Only ID3v1", "--id3v1-only"}),
                            fixtures_.mp3("v2.mp3", {"--tt", "Nur ID3v2 – ünïcödé", "--tg",
                                                     "Chillout", "--id3v2-only"}),
                            fixtures_.mp3("none.mp3")};
    QList<QByteArray> before;
    for (const QString& file : files)
        before.append(fileBytes(file));
    const QueltaResult shown = runQuelta(QStringList{"--json", "tag", "show"} + files);
    QCOMPARE(shown.exitCode, 0);
    // The shown JSON lines are fed back on stdin, named by "-". import must find every file
    // already as described and change no byte.
    const QueltaResult imported = runQuelta({"tag", "import", "-"}, shown.out);
    QCOMPARE(imported.exitCode, 0);
    for (qsizetype i = 0; i < files.size(); ++i)
        QVERIFY2(fileBytes(files[i]) == before[i], qPrintable(files[i]));
}

// What a user does with jq: a field changed, a tag dropped, a tag added.
void TagCommandTest::importAppliesEditedLines() {
    const QString both = tagged("edit-both.mp3");
    const QString none = fixtures_.mp3("edit-none.mp3");
    QList<QJsonObject> lines = runQuelta({"--json", "tag", "show", both, none}).jsonLines();
    // A null tag in an import line removes that tag.
    lines[0]["id3v1"] = QJsonValue();
    // The whole ID3v2 object is taken over and only two fields changed, so the others, such as the
    // artist, stay.
    QJsonObject id3v2 = lines[0]["id3v2"].toObject();
    id3v2["title"] = "Ein längerer Titel als dreißig Zeichen";
    id3v2["genre"] = "Trip-Hop";
    lines[0]["id3v2"] = id3v2;
    // A new ID3v2 tag made from just two fields, with the year given as a JSON number.
    lines[1]["id3v2"] = QJsonObject{{"artist", "New band"}, {"year", 2020}};
    QByteArray input;
    for (const QJsonObject& line : lines)
        input += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    QCOMPARE(runQuelta({"tag", "import", "-"}, input).exitCode, 0);

    QJsonObject tags = mutagenTags(both);
    QVERIFY(tags["id3v1"].isNull());
    QCOMPARE(tags["id3v2"].toObject()["title"].toString(),
             "Ein längerer Titel als dreißig Zeichen");
    QCOMPARE(tags["id3v2"].toObject()["genre"].toString(), "Trip-Hop");
    QCOMPARE(tags["id3v2"].toObject()["artist"].toString(), "Band");
    tags = mutagenTags(none);
    // The untagged file had no ID3v1 tag, and its line did not add one.
    QVERIFY(tags["id3v1"].isNull());
    QCOMPARE(tags["id3v2"].toObject()["artist"].toString(), "New band");
    QCOMPARE(tags["id3v2"].toObject()["year"].toString(), "2020");
    // A tag created by import is written as version 2.4.0, as with set --id3v2.
    QCOMPARE(tags["id3v2"].toObject()["version"].toString(), "2.4.0");
}

void TagCommandTest::importRefusesAMalformedFileWhole() {
    const QString path = tagged("malformed.mp3");
    const QByteArray before = fileBytes(path);
    // A valid line that removes the ID3v1 tag. It comes first in every input, so any change to the
    // file would show it was applied before the whole input was checked.
    const QByteArray good = "{\"path\":\"" + path.toUtf8() + "\",\"id3v1\":null}\n";
    for (const QByteArray& bad :
         {QByteArray("not json\n"), QByteArray("{\"id3v1\":null}\n"), good}) {
        const QueltaResult result = runQuelta({"tag", "import", "-"}, good + bad);
        QCOMPARE(result.exitCode, 3);
        // The message points at the line that failed.
        QVERIFY(result.err.contains("line 2"));
        QCOMPARE(fileBytes(path), before);
    }
}

void TagCommandTest::renameNeverPutsTwoFilesOnOneName_data() {
    QTest::addColumn<QString>("policy");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("names");
    // Each row gives the --on-conflict policy, the expected exit code and the sorted names left in
    // the folder. Under fail and skip, b.mp3 and c.mp3 keep their names; under number both are
    // renamed with (2) and (3).
    QTest::newRow("fail") << "fail" << 1 << QStringList{"Band - Song.mp3", "b.mp3", "c.mp3"};
    QTest::newRow("skip") << "skip" << 0 << QStringList{"Band - Song.mp3", "b.mp3", "c.mp3"};
    QTest::newRow("number") << "number" << 0
                            << QStringList{"Band - Song (2).mp3", "Band - Song (3).mp3",
                                           "Band - Song.mp3"};
}

// Three files with the same tags, one name already taken by a file that is
// none of them: that file is never replaced, and no two inputs share a name.
void TagCommandTest::renameNeverPutsTwoFilesOnOneName() {
    QFETCH(QString, policy);
    QFETCH(int, exitCode);
    QFETCH(QStringList, names);
    const QString folder = QStringLiteral("rename-") + policy;
    // One folder per policy, so no row sees another row's renamed files.
    QDir(dir_.path()).mkdir(folder);
    const QString song = fixtures_.mp3("song.mp3", {"--tt", "Song", "--ta", "Band"});
    for (const char* name : {"b.mp3", "c.mp3"})
        QVERIFY(QFile::copy(song, fixtures_.path(folder + '/' + name)));
    const QString taken = fixtures_.file(folder + "/Band - Song.mp3", "an older file");
    const QueltaResult result =
        runQuelta({"tag", "rename", "--template", "{artist} - {title}", "--on-conflict", policy,
                   fixtures_.path(folder + "/b.mp3"), fixtures_.path(folder + "/c.mp3")});
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(QDir(fixtures_.path(folder)).entryList(QDir::Files, QDir::Name), names);
    // The file that already held the name keeps its content under every policy.
    QCOMPARE(fileBytes(taken), QByteArray("an older file"));
}

void TagCommandTest::renameDryRunWritesNothing() {
    QDir(dir_.path()).mkdir("dry-rename");
    const QString path =
        fixtures_.mp3("dry-rename/x.mp3", {"--tt", "Song", "--ta", "Band", "--ty", "1999"});
    const QueltaResult result =
        runQuelta({"tag", "rename", "-n", "--template", "{year} {artist}: {title}", path});
    QCOMPARE(result.exitCode, 0);
    // A dry run prints each planned rename as old name, arrow and new full path; the template
    // fields give "1999 Band: Song.mp3".
    QVERIFY(result.out.contains("x.mp3 → " +
                                fixtures_.path("dry-rename/1999 Band: Song.mp3").toUtf8()));
    // Only the original file is in the folder, so nothing was renamed or created.
    QCOMPARE(QDir(fixtures_.path("dry-rename")).entryList(QDir::Files), QStringList{"x.mp3"});
}

void TagCommandTest::fromNameSetsFieldsOfTheName() {
    // The file's name without its extension is matched against the pattern.
    const QString path = fixtures_.mp3("The Band - 1999 - A Song.mp3");
    const QueltaResult result =
        runQuelta({"tag", "from-name", "--pattern", "{artist} - {year} - {title}", path});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject id3v1 = mutagenTags(path)["id3v1"].toObject();
    QCOMPARE(id3v1["artist"].toString(), "The Band");
    QCOMPARE(id3v1["year"].toString(), "1999");
    QCOMPARE(id3v1["title"].toString(), "A Song");
}

QTEST_GUILESS_MAIN(TagCommandTest)
#include "TagCommandTest.moc"
