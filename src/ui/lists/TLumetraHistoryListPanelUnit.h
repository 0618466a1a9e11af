#pragma once

#include "ui/lists/TLumetraListPanelUnit.h"

// The row of the history list: the second line shows when the station was last played, and every
// bitrate is offered (the history has no bitrate filter).
class TLumetraHistoryListPanel : public TLumetraListPanel
{
    Q_OBJECT
public:
    using TLumetraListPanel::TLumetraListPanel;

protected:
    void LoadInfoLine() override;
    void LoadBitrates() override;
};
