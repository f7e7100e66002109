// The road on which a failure of SaveSettings is told later, out of the way of the write's caller
// (which may be half freed): a posted message when the message loop comes round, unless a layer
// above sets its own. The GUI layer tells it once no work waits and no question is open, so that
// the box never opens inside a gateway wait and holds that command open until it is answered.
#pragma once

#include <functional>

// Given the telling step; empty: the posted message.
using TSettingsTellingRoad = std::function<void(std::function<void()> tell)>;
void SetSettingsTellingRoad(TSettingsTellingRoad road);
