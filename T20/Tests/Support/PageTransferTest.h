// The in-process data source with a scanner whose pages scan at once (ScriptedPageDriver):
// one page taken by memory transfer, and the scan panel answering the hand-feeding wait.
#pragma once

#include <cstdint>

#include "DataSourceTestSupport.h"

class PageTransferTest : public DataSourceTest {
protected:
    void SetUp() override;
    // One sheet in the feeder, scanned and taken whole by memory transfer; the feeder is
    // empty afterwards.
    void TransferOnePage();
    // The panel answers `keys` once the wait has idled twice; a stop after 200 idles
    // bounds the wait should the source miss the answer.
    static void PanelAnswers(uint32_t keys, uint32_t documents);
};
