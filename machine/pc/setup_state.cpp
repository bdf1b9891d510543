// The set-up state shared by the devices and services.
#include "machine/pc/setup_state.h"

// Keeps plain globals that other code uses directly; a reset clears the host pointer without
// calling the host.
HostInterface* host_interface = nullptr;
char loaded_sound_letter = 0;
uint8_t joystick_attached = 0;
uint8_t calibrating = 0;
int32_t calibration_x = 0;
int32_t calibration_y = 0;

bool host_has_key()
{
    // A missing host, or one without this callback, counts as having no key.
    return host_interface != nullptr && host_interface->key_available != nullptr &&
           host_interface->key_available(host_interface->user_data) != 0;
}

void pc_setup_state_reset()
{
    host_interface = nullptr;
    loaded_sound_letter = 0;
    joystick_attached = 0;
    calibrating = 0;
    calibration_x = 0;
    calibration_y = 0;
}
