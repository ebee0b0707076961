/*
 * Gets the words of a page or PDF from outside programs and compares them as sets. OcrText hands
 * the pixels over as a PGM file, PdfText lets pdftotext read the file itself, and WordsFound
 * passes both of its texts through Words before counting.
 */
#include "PageText.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QStringList>

#include <cctype>
#include <fstream>
#include <sstream>

namespace acceptance {

std::string OcrText(const Page& page, int dpi) {
    // Removed with the image when the function returns, by which time the OCR has ended.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.pgm"));
    if (!WritePgm(page, file.toStdString())) return {};
    QProcess ocr;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Holds the OCR program's OpenMP code to one thread.
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    ocr.setProcessEnvironment(env);
    ocr.start(QStringLiteral(KD_ACCEPTANCE_OCR), {file, QString::number(dpi)});
    // A failed or overlong run gives the same empty text as a blank page.
    if (!ocr.waitForFinished(600000) || ocr.exitCode() != 0) return {};
    return ocr.readAllStandardOutput().toStdString();
}

std::string PdfText(const std::string& path, std::string* error) {
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QString::fromStdString(path), QStringLiteral("-")});
    if (!reader.waitForFinished(120000) || reader.exitCode() != 0) {
        if (error) *error = "pdftotext failed on " + path + ": " + reader.readAllStandardError().toStdString();
        return {};
    }
    return reader.readAllStandardOutput().toStdString();
}

std::set<std::string> Words(const std::string& text) {
    std::set<std::string> words;
    std::string word;
    auto flush = [&] {
        // "Don't scan" gives only "scan": the apostrophe splits off "don" and "t", both too short.
        if (word.size() >= 4) words.insert(word);
        word.clear();
    };
    for (char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c))) word += char(std::tolower(static_cast<unsigned char>(c)));
        else flush();
    }
    // A word that ends the text has no separator after it.
    flush();
    return words;
}

double WordsFound(const std::string& expected, const std::string& read) {
    const std::set<std::string> want = Words(expected), got = Words(read);
    // Nothing expected scores 0, so a missing word list cannot look like a full match.
    if (want.empty()) return 0.0;
    size_t found = 0;
    for (const std::string& w : want) found += got.count(w);
    return double(found) / double(want.size());
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace acceptance
