// SPDX-License-Identifier: GPL-2.0-or-later
#include "devices/speech/sapi_backend.h"

#include <windows.h>
// The GUIDs of SAPI's classes are defined here, once.
#include <initguid.h>
#include <sapi.h>

#include <algorithm>
#include <cstdio>

#include "platform/wide_text.h"

namespace reelix::speech {

namespace {

using platform::wide;

std::string hex(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(result));
  return text;
}

class SapiVoice final : public SpeechBackend {
 public:
  SapiVoice(ISpVoice* voice, bool comStarted) : voice_(voice), comStarted_(comStarted) {}
  ~SapiVoice() override {
    if (voice_) {
      // Whatever is still being said stops with the game.
      voice_->Speak(nullptr, SPF_PURGEBEFORESPEAK, nullptr);
      voice_->Release();
    }
    if (comStarted_) ::CoUninitialize();
  }
  SapiVoice(const SapiVoice&) = delete;
  SapiVoice& operator=(const SapiVoice&) = delete;

  void say(const std::string& utf8Utterance) override {
    if (!voice_) return;
    const std::wstring text = wide(utf8Utterance);
    // Asynchronous: queued behind what is being said, never waited for. The
    // text is the game's, never markup.
    HRESULT r = voice_->Speak(text.c_str(), SPF_ASYNC | SPF_IS_NOT_XML, nullptr);
    if (FAILED(r)) lost("speech stopped: the Windows voice could not speak (" + hex(r) + ")");
  }
  void cancel() override {
    if (voice_) voice_->Speak(nullptr, SPF_ASYNC | SPF_PURGEBEFORESPEAK, nullptr);
  }
  std::string note() const override { return failure_; }

 private:
  void lost(const std::string& why) {
    if (failure_.empty()) failure_ = why;
    voice_->Release();
    voice_ = nullptr;
  }

  ISpVoice* voice_;
  bool comStarted_;
  std::string failure_;
};

}  // namespace

int sapiRate(int rate) {
  rate = std::clamp(rate, -100, 100);
  return rate >= 0 ? (rate + 5) / 10 : -((-rate + 5) / 10);
}

std::unique_ptr<SpeechBackend> openSapiVoice(std::optional<int> rate, std::string& why) {
  // The game's thread has COM to itself; the voice speaks on threads of its own.
  const HRESULT started = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const bool comStarted = SUCCEEDED(started);
  ISpVoice* voice = nullptr;
  HRESULT r = ::CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice,
                                 reinterpret_cast<void**>(&voice));
  if (FAILED(r) || !voice) {
    if (comStarted) ::CoUninitialize();
    why = "the Windows voice (SAPI) could not be had (" + hex(r) + ")";
    return nullptr;
  }
  if (rate) voice->SetRate(sapiRate(*rate));
  return std::make_unique<SapiVoice>(voice, comStarted);
}

}  // namespace reelix::speech
