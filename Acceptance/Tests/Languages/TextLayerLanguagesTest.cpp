// A "Save as File" job with a PDF text layer in the job's language, on the virtual scanner:
// the text layer of a French, a German and a Japanese page holds their accented, sharp-s
// and Japanese words. A language whose recognition data is missing stops the job with a line
// that names the language and its package, and leaves no file with a wrong text layer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <filesystem>
#include <string>
#include <vector>

#include "JobOutput.h"
#include "KdTestEnv.h"
#include "PageText.h"
#include "Programs.h"

using namespace acceptance;

namespace {

// Rows of the job's language menu.
constexpr int kJapanese = 1;
constexpr int kFrench = 4;
constexpr int kGerman = 5;

// One front-only grey page of a sample sheet through a job with a text layer in `language`.
RunResult ScanIntoPdf(const char* sheet, int language, const QString& folder, std::string* failure) {
    ScannerDaemon scanner;
    QString error;
    if (!scanner.start({SampleSheet(QLatin1String(sheet), false)}, &error)) {
        *failure = error.toStdString();
        return {};
    }
    return RunPelloraJob(
        [&](PelJobListSettingMdl& job) {
            auto scan = job.jList_ScanSettingMdl();
            scan->setScnStColType(PelScanSettingMdl::ColGray);
            scan->setScnStReaderSideType(PelScanSettingMdl::SideOne);
            SaveIntoOneFile(job, JobFile::Pdf, folder);
            job.jList_FuncSettingMdl()->setFF_OCRLangType(language, 0);
        },
        300);
}

// The text without white space, where the recognizer may put it between Japanese characters
// or where a line ends.
QString Squeezed(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (!c.isSpace()) out += c;
    return out;
}

}  // namespace

TEST(TextLayerLanguages, TheTextLayerHoldsTheWordsOfTheJobsLanguage) {
    const struct {
        const char* sheet;
        int language;
        std::vector<const char*> words;  // printed words with accents, sharp s or kanji
        int mayMiss;                     // of them, how many the recognizer may misread
    } cases[] = {
        {"a5-french", kFrench,
         {"partagé", "bénévoles", "réparé", "clôture", "nettoyé", "réservé", "l'école", "découvrir", "légumes",
          "récolte", "fête", "août", "préférées", "précieuse"},
         2},
        {"a5-german", kGerman,
         {"Stadtbücherei", "öffnet", "Türen", "Räume", "großen", "Für", "gemütliche", "Bilderbüchern", "fünfzehn",
          "Märchen", "Bücher", "zurückgeben", "möchte", "Schulstraße", "außerhalb", "Öffnungszeiten", "Grüßen"},
         2},
        {"a5-japanese", kJapanese,
         {"図書館", "お知らせ", "閲覧室", "明るい部屋", "絵本", "水曜日", "読み聞かせ", "返却", "正面入口", "開館時間",
          "来館"},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        const QString folder = FreshFolder(c.sheet);
        std::string failure;
        const RunResult run = ScanIntoPdf(c.sheet, c.language, folder, &failure);
        ASSERT_EQ(run.exitCode, 0) << failure << run.output.toStdString();
        const std::vector<std::string> files = FilesIn(folder);
        ASSERT_EQ(files.size(), 1u) << run.output.toStdString();
        const std::string text = PdfText(files.front(), &failure);
        ASSERT_FALSE(text.empty()) << failure;
        const QString layer = Squeezed(QString::fromStdString(text));
        std::vector<std::string> missed;
        for (const char* word : c.words)
            if (!layer.contains(Squeezed(QString::fromUtf8(word)))) missed.push_back(word);
        EXPECT_LE(int(missed.size()), c.mayMiss) << "missed " << ::testing::PrintToString(missed)
                                                << "; the text layer holds:\n" << text;
    }
}

TEST(TextLayerLanguages, ALanguageWithoutDataStopsTheJobAndNamesWhatToInstall) {
    // Recognition data for English (and page orientation) only.
    namespace fs = std::filesystem;
    const fs::path data = fs::path(kdtest::privateHome()) / "tessdata-eng";
    fs::create_directories(data);
    fs::path system;
    for (const char* d : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata"})
        if (fs::exists(fs::path(d) / "eng.traineddata")) system = d;
    ASSERT_FALSE(system.empty()) << "no English recognition data installed";
    for (const char* f : {"eng.traineddata", "osd.traineddata"}) fs::create_symlink(system / f, data / f);
    qputenv("TESSDATA_PREFIX", QByteArray::fromStdString(data.string()));

    const QString folder = FreshFolder("no-data");
    std::string failure;
    const RunResult run = ScanIntoPdf("a5-french", kFrench, folder, &failure);
    qunsetenv("TESSDATA_PREFIX");
    EXPECT_EQ(run.exitCode, 1) << failure << run.output.toStdString();
    const std::string said = run.output.toStdString();
    EXPECT_NE(said.find("No text-recognition data for French in " + data.string() + " (package tesseract-ocr-fra)"),
              std::string::npos)
        << said;
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no file, not even a part";
}
