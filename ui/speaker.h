// The speaker: a tone of a pitch and length, sent through the terminal of
// the running application (the real terminal sounds it, the headless one
// records it). Without an application nothing sounds.
#pragma once

namespace ui {

void SpeakerTone(int hz, int ms);

}  // namespace ui
