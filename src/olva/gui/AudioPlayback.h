// Playing unit audio from a form: the call returns once the audio has been heard, and the
// window stays responsive meanwhile (its Stop button can be pressed).
#pragma once

#include <memory>

#include "kel_common/Kel_Maths.h"

class TAudioPlayer;

// Makes the player on first use.
void PlayAudioAndWait(std::unique_ptr<TAudioPlayer>& player, const TByteArray& audio);
