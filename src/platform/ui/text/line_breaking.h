// Where a line may break: after spaces, and between CJK characters (except
// before closing and after opening punctuation). Latin words stay whole.
#pragma once

namespace vanta::ui::linebreak {

bool IsSpace(char32_t c) noexcept;
// Han, kana, Hangul, CJK symbols and punctuation, full-width forms.
bool IsCjk(char32_t c) noexcept;
// A break is allowed between a and b (adjacent characters of one line).
bool CanBreakBetween(char32_t a, char32_t b) noexcept;

}  // namespace vanta::ui::linebreak
