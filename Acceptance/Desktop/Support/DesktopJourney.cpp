/*
 * Stores a job, picks it in the main window and runs it to its end by clicking controls found in
 * the program's widget map. SetUp() obtains the shared desktop and must succeed before a journey
 * uses `desk`. StoreSaveJob() comes before RunStoredJob(), which looks for the row titled
 * "Acceptance" and calls SelectJob() to click it.
 */
#include "DesktopJourney.h"

#include <QJsonArray>

#include "PelFuncSettingMdl.h"
#include "PelScanSettingMdl.h"

namespace desktop {

void DesktopJourney::SetUp()
{
    desk = Session::shared(&error);
    ASSERT_NE(desk, nullptr) << error.toStdString();
}

bool DesktopJourney::StoreSaveJob(const QString& folder)
{
    return acceptance::StorePelloraJob(
        2,
        [&](PelJobListSettingMdl& job) {
            job.jList_ScanSettingMdl()->setScnStResType(PelScanSettingMdl::Res150);
            acceptance::SaveIntoOneFile(job, acceptance::JobFile::Pdf, folder);
            job.jList_FuncSettingMdl()->setIsAddOCR(false, 0);
        },
        &error);
}

void DesktopJourney::SelectJob(PelloraAtDesk& pel, const QString& title)
{
    std::optional<QJsonObject> row;
    ASSERT_TRUE(pel.waitForMap(
        [&](const WidgetMap& map) {
            const std::optional<QJsonObject> table = map.tagged(kTagJobTable);
            if (!table)
                return false;
            // Rows are not widgets of their own in the map; they hang under the table with text
            // and rectangle.
            for (const QJsonValue& cell : table->value(QStringLiteral("rows")).toArray()) {
                if (cell.toObject().value(QStringLiteral("text")).toString() == title) {
                    row = cell.toObject();
                    return true;
                }
            }
            return false;
        },
        30.0))
        << "no job \"" << title.toStdString() << "\" in the job list";
    pel.desk().click(CentreOf(*row));
}

void DesktopJourney::RunStoredJob(PelloraAtDesk& pel)
{
    // An ASSERT leaves just the function it stands in, so a failure in SelectJob() has to be
    // passed on here.
    ASSERT_NO_FATAL_FAILURE(SelectJob(pel, QStringLiteral("Acceptance")));
    ASSERT_TRUE(pel.clickTag(kTagStart));
    // The poll repeats every 50 ms; the flag keeps Save from being clicked twice.
    bool confirmed = false;
    ASSERT_TRUE(pel.waitForMap(
        [&](const WidgetMap& map) {
            if (!confirmed) {
                if (const auto save = map.tagged(kTagConfirmExecute); save && save->value(QStringLiteral("enabled")).toBool()) {
                    pel.desk().click(CentreOf(*save));
                    confirmed = true;
                }
            }
            const auto back = map.tagged(kTagProcBackToMain);
            return back && back->value(QStringLiteral("enabled")).toBool();
        },
        300.0))
        << "the job did not finish:\n"
        << pel.describe();
}

}  // namespace desktop
