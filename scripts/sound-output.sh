# Sourced by the scripts that start the game by hand. The game needs a sound output: without one its audio engine
# cannot start. Where there is none (no sound server, no ALSA or OSS playback device) it runs on OpenAL Soft's null
# device, silent, and standard error says so (the caller's name first).
has_sound_output() {
  local runtime="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}"
  [ -n "${PULSE_SERVER:-}" ] && return 0
  [ -S "$runtime/pulse/native" ] && return 0
  [ -S "$runtime/pipewire-0" ] && return 0
  compgen -G '/dev/snd/pcmC*D*p' >/dev/null && return 0
  [ -c /dev/dsp ] && return 0
  return 1
}

# choose_sound_output CALLER
choose_sound_output() {
  if [ -z "${ALSOFT_DRIVERS:-}" ] && ! has_sound_output; then
    echo "$1: no sound output found; the game starts silent (OpenAL Soft's null device)." >&2
    export ALSOFT_DRIVERS=null
  fi
}
