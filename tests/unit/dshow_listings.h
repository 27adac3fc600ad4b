// DirectShow device listings as the encoder prints them for
// `-hide_banner -list_devices true -f dshow -i dummy`, byte for byte
// (standard error, CR LF line ends).
#pragma once

#include <string>

namespace gt::test {

// The FFmpeg 7.1 that we ship (scripts/build-encoder.sh), under Wine 8 with
// PulseAudio running a null source: Wine's DirectShow tells no kind of any
// device ("(none)"), and names no video device.
inline const std::string kListingFFmpeg71Wine =
    "[dshow @ 0000000000c81f40] Could not enumerate video devices (or none found).\r\n"
    "[dshow @ 0000000000c81f40] \"Null Input\" (none)\r\n"
    "[dshow @ 0000000000c81f40]   Alternative name \"@device_cm_{33D9A762-90C8-11D0-BD43-00A0C911CE86}\\Null Input\"\r\n"
    "[dshow @ 0000000000c81f40] \"PulseAudio\" (none)\r\n"
    "[dshow @ 0000000000c81f40]   Alternative name \"@device_cm_{33D9A762-90C8-11D0-BD43-00A0C911CE86}\\PulseAudio\"\r\n"
    "[in#0 @ 0000000000c81c00] Error opening input: Immediate exit requested\r\n"
    "Error opening input file dummy.\r\n";

// The same encoder under Wine without any sound server: the ALSA library
// under Wine prints its complaints into the same output.
inline const std::string kListingFFmpeg71NoAudio =
    "[dshow @ 0000000000c81f40] Could not enumerate video devices (or none found).\r\n"
    "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'\n"
    "ALSA lib conf.c:5180:(_snd_config_evaluate) function snd_func_card_inum returned error: No such file or directory\n"
    "ALSA lib confmisc.c:422:(snd_func_concat) error evaluating strings\n"
    "ALSA lib conf.c:5180:(_snd_config_evaluate) function snd_func_concat returned error: No such file or directory\n"
    "ALSA lib confmisc.c:1334:(snd_func_refer) error evaluating name\n"
    "ALSA lib conf.c:5180:(_snd_config_evaluate) function snd_func_refer returned error: No such file or directory\n"
    "ALSA lib conf.c:5703:(snd_config_expand) Evaluate error: No such file or directory\n"
    "ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default\n"
    "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'\n"
    "ALSA lib conf.c:5180:(_snd_config_evaluate) function snd_func_card_inum returned error: No such file or directory\n"
    "ALSA lib confmisc.c:422:(snd_func_concat) error evaluating strings\n"
    "ALSA lib conf.c:5180:(_snd_config_evaluate) function snd_func_concat returned error: No such file or directory\n"
    "ALSA lib confmisc.c:1334:(snd_func_refer) error evaluating name\n"
    "ALSA lib conf.c:5180:(_snd_config_evaluate) function snd_func_refer returned error: No such file or directory\n"
    "ALSA lib conf.c:5703:(snd_config_expand) Evaluate error: No such file or directory\n"
    "ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default\n"
    "[dshow @ 0000000000c81f40] Could not enumerate audio only devices (or none found).\r\n"
    "[in#0 @ 0000000000c81c00] Error opening input: Immediate exit requested\r\n"
    "Error opening input file dummy.\r\n";

// The FFmpeg 4.1 that the program shipped before, under Wine 8 with
// PulseAudio running a null sink and a null source; Wine names no video
// device.
inline const std::string kListingFFmpeg41Wine =
    "[dshow @ 0000000000cb3280] DirectShow video devices (some may be both video and audio devices)\r\n"
    "[dshow @ 0000000000cb3280] Could not enumerate video devices (or none found).\r\n"
    "[dshow @ 0000000000cb3280] DirectShow audio devices\r\n"
    "[dshow @ 0000000000cb3280]  \"Monitor of Null Output\"\r\n"
    "[dshow @ 0000000000cb3280]     Alternative name "
    "\"@device_cm_{33D9A762-90C8-11D0-BD43-00A0C911CE86}\\Monitor of Null Output\"\r\n"
    "[dshow @ 0000000000cb3280]  \"Null Input\"\r\n"
    "[dshow @ 0000000000cb3280]     Alternative name "
    "\"@device_cm_{33D9A762-90C8-11D0-BD43-00A0C911CE86}\\Null Input\"\r\n"
    "[dshow @ 0000000000cb3280]  \"PulseAudio\"\r\n"
    "[dshow @ 0000000000cb3280]     Alternative name "
    "\"@device_cm_{33D9A762-90C8-11D0-BD43-00A0C911CE86}\\PulseAudio\"\r\n"
    "dummy: Immediate exit requested\r\n";

// The same encoder under Wine without any sound server.
inline const std::string kListingFFmpeg41NoAudio =
    "[dshow @ 0000000000cb3280] DirectShow video devices (some may be both video and audio devices)\r\n"
    "[dshow @ 0000000000cb3280] Could not enumerate video devices (or none found).\r\n"
    "[dshow @ 0000000000cb3280] DirectShow audio devices\r\n"
    "[dshow @ 0000000000cb3280] Could not enumerate audio only devices (or none found).\r\n"
    "dummy: Immediate exit requested\r\n";

// FFmpeg 4.1 on a PC with a webcam and a microphone: the video devices come
// first, in the same shape as the audio ones.
inline const std::string kListingFFmpeg41Webcam =
    "[dshow @ 00000000004f2c40] DirectShow video devices (some may be both video and audio devices)\r\n"
    "[dshow @ 00000000004f2c40]  \"Integrated Webcam\"\r\n"
    "[dshow @ 00000000004f2c40]     Alternative name "
    "\"@device_pnp_\\\\?\\usb#vid_0c45&pid_6713&mi_00#6&2b8e1d6&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}"
    "\\global\"\r\n"
    "[dshow @ 00000000004f2c40] DirectShow audio devices\r\n"
    "[dshow @ 00000000004f2c40]  \"Microfone (Realtek(R) Audio)\"\r\n"
    "[dshow @ 00000000004f2c40]     Alternative name "
    "\"@device_cm_{33D9A762-90C8-11D0-BD43-00A0C911CE86}\\wave_{4D8C1A36-7A4B-4A4E-9C1B-3F2B0E6D5A11}\"\r\n"
    "[dshow @ 00000000004f2c40]  \"Mixagem estéreo (Realtek(R) Audio)\"\r\n"
    "[dshow @ 00000000004f2c40]     Alternative name "
    "\"@device_cm_{33D9A762-90C8-11D0-BD43-00A0C911CE86}\\wave_{0A5E2C11-2F7B-4C8E-8D3A-6E1F4B2C9D07}\"\r\n"
    "dummy: Immediate exit requested\r\n";

// FFmpeg 5 and later mark each device with its kind.
inline const std::string kListingFFmpeg6 =
    "[dshow @ 000001c1b0d4e4c0] \"Integrated Webcam\" (video)\r\n"
    "[dshow @ 000001c1b0d4e4c0]   Alternative name "
    "\"@device_pnp_\\\\?\\usb#vid_0c45&pid_6713&mi_00#6&2b8e1d6&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}"
    "\\global\"\r\n"
    "[dshow @ 000001c1b0d4e4c0] \"Microfone (Realtek(R) Audio)\" (audio)\r\n"
    "[dshow @ 000001c1b0d4e4c0]   Alternative name "
    "\"@device_cm_{33D9A762-90C8-11D0-BD43-00A0C911CE86}\\wave_{4D8C1A36-7A4B-4A4E-9C1B-3F2B0E6D5A11}\"\r\n"
    "dummy: Immediate exit requested\r\n";

}  // namespace gt::test
