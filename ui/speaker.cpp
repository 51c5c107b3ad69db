/*
 * Passes a tone to the current application, if there is one.
 */
#include "ui/speaker.h"

#include "ui/application.h"

namespace ui {

void SpeakerTone(int hz, int ms) {
    if (Application* app = Application::Current()) app->Tone(hz, ms);
}

}  // namespace ui
