// A microphone that Windows' privacy settings keep from desktop programs:
// the device listing still names it, but the capture cannot start.
#pragma once

#include <string>

namespace gt {

// True when the encoder's last words tell that the microphone's capture
// could not start. DirectShow then fails to run its capture graph (the
// access is denied, E_ACCESSDENIED), which FFmpeg prints as "Could not run
// graph (sometimes caused by a device already in use by other application)".
bool microphoneRefused(const std::string& encoderError);

// What the person is told once: the title and the text of the notice.
inline constexpr const char* kMicrophoneRefusedTitle = "O Windows não deixa usar o microfone";
inline constexpr const char* kMicrophoneRefusedText =
    "A tela é gravada sem som. Para permitir, abra Configurações > Privacidade e segurança > Microfone, "
    "ligue o acesso dos aplicativos da área de trabalho e depois desligue e ligue \"Gravar o microfone\" "
    "no menu do Gravador Tavu.";

}  // namespace gt
