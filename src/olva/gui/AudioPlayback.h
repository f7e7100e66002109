// Playing unit audio from a form: the call returns once the audio has been heard, and the
// window stays responsive meanwhile (a Stop button can be pressed, and so can anything that
// frees the form).
#pragma once

#include <functional>

#include "kel_common/Kel_Maths.h"

class QObject;

// Plays the audio with a player of its own and processes window messages until it has been
// heard, or until something they ran freed the form or put it away to be freed (a page
// changed, a project closed): the playback then stops. `playing` is told true before and
// false after, unless the form went. Answers whether the form is still in use; when it is
// not, its caller leaves it alone.
bool PlayAudioAndWait(QObject* form, const TByteArray& audio,
                      const std::function<void(bool playing)>& playing = {});
