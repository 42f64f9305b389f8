// Plays the named sounds: wave files in the installation's media folder ("ERROR" is found as
// "ERROR.WAV", "error.wav" or any other case of name + ".wav"). A sound plays without waiting
// and a new one cuts the one playing. Sound is a nicety: a missing file, no player program or
// no sound device gives silence, never a message.
#pragma once

#include <string>
#include <vector>

class QProcess;

class SoundPlayer {
 public:
  SoundPlayer();
  ~SoundPlayer();
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  // The wave file of a named sound in the folder (ending with "/"); "" when there is none.
  // A name that carries its own extension is looked up as it is.
  static std::string waveFile(const std::string& mediaFolder, const std::string& name);

  // Starts playing the file; answers whether a player was started.
  bool play(const std::string& file);

  // The player command (program and leading arguments; the file is appended). Empty: the first
  // of "pw-play", "paplay" and "aplay -q" found on the PATH.
  void setPlayer(std::vector<std::string> command);
  // The file of the last started sound ("" when none).
  const std::string& lastPlayed() const { return lastPlayed_; }

 private:
  std::vector<std::string> playerCommand() const;

  std::vector<std::string> command_;
  QProcess* playing_ = nullptr;
  std::string lastPlayed_;
};
