#pragma once
// Numbers written and read on the frame loop use "." as the decimal separator whatever the device's
// language: the process's C++ locale keeps everything of the user's but its number punctuation, and the C
// functions read and write numbers the classic way.

namespace VeyraSDK::Scripts::UI {

struct NumberCulture {
    static void UseDecimalPoint();
};

} // namespace VeyraSDK::Scripts::UI
