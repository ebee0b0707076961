/*
 * Builds a settings controller over a freshly filled capability pool and stands in for the user in
 * its modal panel and alerts. SetUp fills the pool and the parameter map, and Make hands that map
 * to a new controller, so SetUp has to come first. When the controller opens the paper panel, the
 * dialogs object runs the test's script on it and returns the script's result, or 2 (cancel)
 * without a script. The pop-up helpers find controls by tag and trigger their actions directly.
 */
#include "BasicTestSupport.h"

#include <QSignalBlocker>
#include <QTabWidget>

#include "Foundation/Bundle.h"
#include "kd/TwainCustom.h"
#include "ui/ZQControlsByTag.h"
#include "ui/ZQPaperRecords.h"

// The base class gets the raw pointer before mDialogs takes ownership; moving the unique_ptr does
// not move the object, so the pointer stays valid. The header's reference members bind into
// *mDialogs, so dialogs must not be null.
BasicController::BasicController(std::unique_ptr<BasicDialogs> dialogs)
    : ComKestoElectronicsT20ZQUIController(QStringLiteral(KD_SOURCE_DIR "/T20/Resources/KestZQUI.ui"),
                                           ZQPanelDialogs{nullptr, dialogs.get()}),
      mDialogs(std::move(dialogs)) {
    mDialogs->owner = this;
    QObject::connect(&basic(), &ZQBasicPanel::userChanged, &basic(), [this] { ++favoriteClears; });
}

BasicController::~BasicController() = default;

int BasicDialogs::runPaperPanelModalLoop(QWidget* panel) {
    panel->show();
    const int result = paperPanelScript ? paperPanelScript(*owner) : 2;
    panel->hide();
    return result;
}

// Answers are used up from the front: with {0, 1} the first alert is cancelled, the second
// confirmed, and later ones get the default 1.
int BasicDialogs::runPaperAlert(EZQPaperAlert alert, const QString& name) {
    alertsShown.push_back(alert);
    alertNames.push_back(name);
    if (alertAnswers.empty()) return 1;
    const int answer = alertAnswers.front();
    alertAnswers.erase(alertAnswers.begin());
    return answer;
}

void BasicTest::SetUpTestSuite() {
    kd::Bundle::setMainBundlePath(QStringLiteral(KD_STAGE_DIR "/lib/twain/T20.ds"));
}

void BasicTest::SetUp() {
    // The built-in papers as the bundle lists them: ID, localisation key, size in 1/1200 inch.
    CZQCapabilities::SSetupInputs inputs;
    auto paper = [](int id, const char* name, int width, int height) {
        return QVariantMap{{"ID", id}, {"Name", name}, {"Width", width}, {"Height", height}};
    };
    inputs.originalPapers = {paper(0, "A4", 9921, 14031), paper(1, "A5", 6992, 9921), paper(9, "US Letter", 10200, 13200)};
    ASSERT_TRUE(caps.SetupCapabilities(inputs));
    pool = caps.Pool();
    caps.SetupUserInterfaceParameters(&parameters);
    // The parameters hold a pointer to the paper map, not a copy, so tests can change the lists
    // through it and see what the controller writes there.
    papers = parameters.value(QStringLiteral("SupportedPapers")).value<QVariantMap*>();
    ASSERT_NE(papers, nullptr);
}

std::unique_ptr<BasicController> BasicTest::Make(bool scanning, bool advanced) {
    auto controller = std::make_unique<BasicController>();
    EXPECT_NE(controller->mainWindow(), nullptr);
    if (QTabWidget* tab = controller->settingModeTab(); tab != nullptr && scanning) {
        // The tab has to be chosen before the setup call below, and its change signal must not
        // reach the controller while it is not set up yet.
        const QSignalBlocker quiet(tab);
        tab->setCurrentIndex(advanced ? 1 : 0);
    }
    EXPECT_TRUE(controller->setupMainUIWithParam(&parameters, scanning));
    controller->favoriteClears = 0;
    return controller;
}

QString BasicTest::CustomPaperName() const {
    ZQNameRecord record{};
    GetCapStrValueBounded(pool, CCAP_KDIM_CUSTOMPAGESIZENAME, record.data(), record.size());
    return ZQPaperNameFromRecord(record.data(), record.size());
}

void BasicTest::SetCustomPaperName(const QString& name) {
    const ZQNameRecord record = ZQPaperMakeNameRecord(name);
    SetCapStrValueBounded(pool, CCAP_KDIM_CUSTOMPAGESIZENAME, record.data(), record.size());
}

void BasicTest::Choose(QWidget* container, int tag, int itemTag) {
    auto* combo = qobject_cast<QComboBox*>(ViewWithTag(container, tag));
    ASSERT_NE(combo, nullptr) << "no pop-up " << tag;
    const int index = GetMenuItemWithTag(container, tag, itemTag);
    ASSERT_GE(index, 0) << "no item " << itemTag << " in " << tag;
    combo->setCurrentIndex(index);
    // Qt does not emit activated for a change made in code, so it is sent by hand, after the index
    // is set.
    emit combo->activated(index);
}

void BasicTest::ChooseIndex(QWidget* container, int tag, int index) {
    auto* combo = qobject_cast<QComboBox*>(ViewWithTag(container, tag));
    ASSERT_NE(combo, nullptr) << "no pop-up " << tag;
    ASSERT_LT(index, combo->count());
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

QStringList BasicTest::Titles(QWidget* container, int tag) {
    QStringList titles;
    if (auto* combo = qobject_cast<QComboBox*>(ViewWithTag(container, tag)))
        for (int i = 0; i < combo->count(); ++i) titles << combo->itemText(i);
    return titles;
}

QList<int> BasicTest::ItemTags(QWidget* container, int tag) {
    QList<int> tags;
    if (auto* combo = qobject_cast<QComboBox*>(ViewWithTag(container, tag)))
        for (int i = 0; i < combo->count(); ++i) tags << combo->itemData(i, kMenuItemTagRole).toInt();
    return tags;
}
