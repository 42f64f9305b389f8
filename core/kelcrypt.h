// KELCRYPT turns texts into unreadable texts and back: a keyless character table
// (CYCLICTABLE, CYCLICTABLEEX), a keyed block cipher of fixed output length (ENCRYPT, DECRYPT)
// and a shift-table cipher (ENCRYPTEX, DECRYPTEX), plus reversal and a one-step letter shift.
// Character codes are byte values; sums and differences wrap around modulo 256, so every
// enciphering is undone exactly by its deciphering.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class KELCRYPT {
 public:
  KELCRYPT() = default;
  KELCRYPT(const std::string& key, int blockLength) { INIT(key, blockLength); }
  KELCRYPT(const KELCRYPT&) = delete;  // the keys live in one place only
  KELCRYPT& operator=(const KELCRYPT&) = delete;
  virtual ~KELCRYPT() { AXIT(); }

  void INIT(const std::string& key, int blockLength);
  KELCRYPT& OFFSETKEY();
  std::vector<int> SECONDKEYASARRAY() const;
  // Overwrites both keys before dropping them; the keyed operations then fail.
  void CLEANUP();
  void AXIT() { CLEANUP(); }

  // Keyless and its own inverse for every text.
  virtual std::string CYCLICTABLEEX(const std::string& text) const;
  virtual std::string CYCLICTABLE(const std::string& text) const;
  virtual std::string REVERSE(const std::string& text) const;
  // One code up; "Z", "z" and "9" wrap to "A", "a" and "0"; code 255 stays.
  virtual std::string IBM2HAL(const std::string& text) const;
  // One code down; "A", "a" and "0" wrap to "Z", "z" and "9". A text holding code 0 is not a
  // valid header: no value.
  virtual std::optional<std::string> HAL2IBM(const std::string& text) const;
  // The trimmed text as a block of exactly the block length. No value when the block length is
  // below 2 (also after CLEANUP) or the trimmed text is longer than the block length minus 4,
  // which the block could not give back whole.
  virtual std::optional<std::string> ENCRYPT(const std::string& text) const;
  // The upper-cased text of a block made by ENCRYPT with the same key. No value when the text
  // is not one block long or is not such a block: a wrong key, or damage wherever the block
  // repeats its content.
  virtual std::optional<std::string> DECRYPT(const std::string& text) const;
  virtual std::string ENCRYPTEX(const std::string& text) const;
  // No value for a text that ENCRYPTEX cannot have made.
  virtual std::optional<std::string> DECRYPTEX(const std::string& text) const;

  int blockLength() const { return blockLength_; }
  std::int32_t keyOffset() const { return keyOffset_; }

  static constexpr const char* kSecondKey = "quillmarrowbendtopazfern";
  static const std::array<int, 26> kShiftTable;

 private:
  // The lower-cased plain block ENCRYPT enciphers: length letter, block marker, text, repeated
  // and cut to the block length; missing characters are code 0.
  std::string plainBlock(const std::string& text) const;
  int secondKeyCode(std::size_t i) const;

  std::string key_;
  std::string secondKey_;
  int blockLength_ = 0;
  std::int32_t keyOffset_ = 0;
};
