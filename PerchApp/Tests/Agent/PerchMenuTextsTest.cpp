// The agent's menu as the user reads it, with the installed agent's strings: the entries in
// their fixed order, and the free-scan entry named as the application names it.
#include "PerchAgentFixture.h"

#include <QAction>
#include <QMenu>

#include "Foundation/Bundle.h"

namespace {

// The installed agent's bundle is the main bundle for the length of one test.
class PerchMenuTexts : public PerchAgentTest {
protected:
    void SetUp() override {
        PerchAgentTest::SetUp();
        kd::Bundle::setMainBundlePath(QStringLiteral(PERCH_BUNDLE));
    }
    void TearDown() override {
        PerchAgentTest::TearDown();
        kd::Bundle::setMainBundlePath(QString());
    }
    QStringList menuTexts() const {
        QStringList texts;
        for (QAction* action : cntlr->statusItemMenu()->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
};

TEST_F(PerchMenuTexts, DefaultMenuReadsInItsOrderWithTheApplicationsFreeScanName) {
    kd::Bundle* app = kd::Bundle::withPath(QStringLiteral(PELLORA_BUNDLE));
    ASSERT_NE(app, nullptr);
    const QString freeScan = app->localizedString(QStringLiteral("JobList_First"));
    EXPECT_EQ(freeScan.toStdString(), "Free Scan");
    // The application's own preset of the same slot agrees with its job list.
    EXPECT_EQ(app->localizedString(QStringLiteral("JobList_Def00")).toStdString(), freeScan.toStdString());

    start();
    cntlr->menuNeedsUpdate();
    EXPECT_EQ(menuTexts().join(QLatin1Char('|')).toStdString(), (QStringList{QStringLiteral("Quit Menu-Bar Agent"), QStringLiteral("-"),
                                        QStringLiteral("About…"), QStringLiteral("Open Pellora"),
                                        QStringLiteral("-"), freeScan, QStringLiteral("-"),
                                        QStringLiteral("Save as File"), QStringLiteral("Attach to E-mail"),
                                        QStringLiteral("Save to Pictures")}).join(QLatin1Char('|')).toStdString());
}

TEST_F(PerchMenuTexts, TheFirstJobRowIsTheFreeScanEntryWhateverItsStoredTitle) {
    writeSettings(settings({jobRow(-1, QStringLiteral("stored")), jobRow(1, QStringLiteral("Invoices"))}));
    start();
    cntlr->menuNeedsUpdate();
    const QStringList texts = menuTexts();
    ASSERT_EQ(texts.size(), 8);
    EXPECT_EQ(texts[5].toStdString(), "Free Scan");
    EXPECT_EQ(texts[7].toStdString(), "Invoices");
    // No entry shows a strings-table key.
    for (const QString& text : texts) EXPECT_FALSE(text.startsWith(QStringLiteral("JobList_"))) << text.toStdString();
}

}  // namespace
