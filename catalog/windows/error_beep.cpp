/*
 * Plays one fixed tone through the current application, looked up afresh on each call.
 */
#include "catalog/windows/error_beep.h"

#include "ui/application.h"

void ErrorBeep() {
    if (ui::Application* app = ui::Application::Current()) app->Tone(220, 200);
}
