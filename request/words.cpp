// A tank described by words as the command line's tank options take
// them, for callers that have the words but no command line: the table
// of options says what each word is.
#include "request.h"

#include "exact.h"

namespace {

// The option of the table this name gives a tank, or nullptr.
const Option *tank_option(const std::string &name)
{
    // Every bit of on_tank must be set, not just one. Shape and dimensions are left out because
    // tank_words takes them as bare words.
    for (const Option &o : options)
        if (name == o.name && (o.commands & on_tank) == on_tank && o.value != Value::shape && o.value != Value::dims)
            return &o;
    return nullptr;
}

} // namespace

// Starts from a fresh Asked and an empty path. On failure why is set, while a and path keep what
// was read before the bad word.
bool tank_words(const std::vector<std::string> &words, Asked &a, std::string &path, std::string &why)
{
    a = Asked{};
    path.clear();
    for (size_t k = 0; k < words.size(); ++k) {
        const std::string &w = words[k];
        // A byte of 0x80 or more fails whether char is signed (negative) or unsigned (above 0x7e).
        for (char c : w)
            if (!(c >= 0x20 && c < 0x7f)) {
                why = "'" + shown(w) + "': only printable ASCII characters are understood";
                return false;
            }
        // A word such as -5 or a lone -- counts as bare: the first bare word is the shape, later
        // ones the dimensions in order.
        if (w.size() < 3 || w.compare(0, 2, "--") != 0) {
            if (a.shape.empty())
                a.shape = w;
            else
                a.dims.push_back(w);
            continue;
        }
        size_t eq = w.find('=');
        // For --unit=mm, eq is 6, so the name is the 4 characters from position 2.
        std::string name = w.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        std::string value;
        if (eq != std::string::npos) {
            value = w.substr(eq + 1);
        } else if (k + 1 < words.size()) {
            // Moves k on, so the loop does not read the value again as a word of its own.
            value = words[++k];
        } else {
            why = "'" + shown(w) + "' needs a value after it";
            return false;
        }
        if (value.empty()) {
            why = "'" + shown(name) + "' has an empty value";
            return false;
        }
        const Option *o = tank_option(name);
        if (o && o->id == Opt::tank) {
            path = value;
        } else if (o) {
            a.*o->field = value;
        } else if (head_place(name) >= 0) {
            // Heads gather in the order given, while a repeated option above overwrites its
            // earlier value.
            a.heads.push_back({name, value});
        } else {
            why = "'" + shown(name) + "' is not an option of a tank";
            return false;
        }
    }
    return true;
}

// Adds to a without clearing it, unlike tank_words, and refuses bare words. Sharing one bit with
// commands is enough for an option to be taken.
bool option_words(const std::vector<std::string> &words, unsigned commands, Asked &a, std::string &why)
{
    for (size_t k = 0; k < words.size(); ++k) {
        const std::string &w = words[k];
        size_t eq = w.find('=');
        std::string name = w.size() > 2 && w.compare(0, 2, "--") == 0
                               ? w.substr(2, eq == std::string::npos ? std::string::npos : eq - 2)
                               : "";
        const Option *o = nullptr;
        for (const Option &x : options)
            if (!name.empty() && name == x.name && (x.commands & commands) && x.field)
                o = &x;
        if (!o) {
            why = "'" + shown(w) + "' is not an option here";
            return false;
        }
        // A flag without = leaves the next word alone; with = it takes the text given. An option
        // that ends the words without a value gets an empty string, refused below.
        std::string value = o->value == Value::flag && eq == std::string::npos ? "yes"   // a flag stands alone
                            : eq != std::string::npos                            ? w.substr(eq + 1)
                            : k + 1 < words.size()                               ? words[++k]
                                                                                 : "";
        for (char c : value)
            if (!(c >= 0x20 && c < 0x7f)) {
                why = "'" + shown(value) + "': only printable ASCII characters are understood";
                return false;
            }
        if (value.empty()) {
            why = "'" + shown(name) + "' has an empty value";
            return false;
        }
        a.*o->field = value;
    }
    return true;
}
