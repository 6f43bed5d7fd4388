/*
 * Replaces only the number punctuation of the global C++ locale, then resets the C library's
 * numeric category.
 */
#include "sdk/ui/NumberCulture.h"

#include <clocale>
#include <locale>
#include <string>

namespace VeyraSDK::Scripts::UI {

namespace {

// No digit grouping either: "1234.5", never "1.234,5" or "1,234.5".
class DecimalPoint : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return '.'; }
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return ""; }
};

} // namespace

void NumberCulture::UseDecimalPoint() {
    std::locale current;
    const auto& punct = std::use_facet<std::numpunct<char>>(current);
    if (punct.decimal_point() != '.' || !punct.grouping().empty()) {
        // The new locale owns the facet through its reference count and frees it.
        std::locale::global(std::locale(current, new DecimalPoint));
    }
    // Outside the branch because the C locale is separate state.
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace VeyraSDK::Scripts::UI
