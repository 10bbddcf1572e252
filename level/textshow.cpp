#include "level/textshow.h"

#include <algorithm>

#include "engine/core/FieldTypes.h"
#include "engine/log/Log.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"

namespace prowl {

namespace {

// Bytes of the UTF-8 character that starts at s[at], so a briefing in Chinese is typed
// whole characters at a time.
size_t charLength(const std::string& s, size_t at) {
    const auto c = static_cast<unsigned char>(s[at]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    return std::min(n, s.size() - at);
}

}  // namespace

int textshow::briefingNumber() {
    const int level = eng::prefs().getInt(keys::Level, 0);
    return level > 0 ? level : eng::prefs().getInt(keys::CurrentLevel, 0);
}

void textshow::start() {
    eng::Log::info(std::to_string(Currentlevel));
    i = 0;
}

void textshow::update() {
    Currentlevel = briefingNumber();
    if (i != 0) return;
    const int index = Currentlevel - 1;
    if (index < 0 || index >= static_cast<int>(textComp.size())) return;
    eng::Ref<eng::Text> target = textComp[static_cast<size_t>(index)];
    eng::Text* t = target.get();
    if (!t) return;
    message = t->text;
    t->text.clear();
    // The briefings share one place on the panel: only the current mission's stays shown.
    for (const eng::Ref<eng::Text>& other : textComp)
        if (eng::Text* o = other.get(); o && &o->gameObject() != &t->gameObject()) o->gameObject().setActive(false);
    startRoutine(TypeText(target));
    i = 1;
}

eng::Routine textshow::TypeText(eng::Ref<eng::Text> target) {
    for (size_t at = 0; at < message.size();) {
        const size_t n = charLength(message, at);
        if (eng::Text* t = target.get()) t->text.append(message, at, n);
        at += n;
        co_await eng::NextFrame();
        co_await eng::Seconds(letterPause);
    }
}

PROWL_COMPONENT(textshow) {
    r.field<&textshow::letterPause>("letterPause");
    r.field<&textshow::message>("message");
    r.field<&textshow::textComp>("textComp");
    r.field<&textshow::Currentlevel>("Currentlevel");
    r.field<&textshow::i>("i");
}

}  // namespace prowl
