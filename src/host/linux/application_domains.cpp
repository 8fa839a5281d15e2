/*
 * Maps the names of a desktop application to a vocabulary domain by searching a fixed table. Each
 * table entry pairs a lower-case name pattern with a domain string; domainFor walks the given
 * names in order and, for each, the table in order, returning the first hit. Matching ignores
 * case, and a pattern ending in "*" matches by prefix.
 */
#include "application_domains.h"

namespace {

// Both strings are static literals, so entries hold plain pointers that stay valid for the
// program's life.
struct ApplicationDomain {
    const char *application; // lower case; a final "*" matches any rest
    const char *domain;
};

// Programs of each field, by WM_CLASS or program file name. Applications that
// serve every field (browsers, office suites, mail) are left out on purpose:
// the user's chosen domain applies there.
const ApplicationDomain applicationDomains[] = {
    // Editors, IDEs and developer tools.
    {"code", "software"},
    {"code-oss", "software"},
    {"codium", "software"},
    {"vscodium", "software"},
    {"cursor", "software"},
    {"zed", "software"},
    {"zeditor", "software"},
    {"sublime_text", "software"},
    {"sublime_merge", "software"},
    {"jetbrains-*", "software"},
    {"idea", "software"},
    {"pycharm", "software"},
    {"clion", "software"},
    {"goland", "software"},
    {"webstorm", "software"},
    {"rider", "software"},
    {"rustrover", "software"},
    {"android-studio", "software"},
    {"qtcreator", "software"},
    {"kdevelop", "software"},
    {"gnome-builder", "software"},
    {"geany", "software"},
    {"kate", "software"},
    {"emacs", "software"},
    {"gvim", "software"},
    {"neovide", "software"},
    {"nvim-qt", "software"},
    {"eclipse", "software"},
    {"netbeans", "software"},
    {"gitkraken", "software"},
    {"github desktop", "software"},
    {"meld", "software"},
    {"dbeaver", "software"},
    {"postman", "software"},
    {"insomnia", "software"},
    // Terminals.
    {"gnome-terminal-server", "software"},
    {"gnome-terminal", "software"},
    {"konsole", "software"},
    {"xterm", "software"},
    {"uxterm", "software"},
    {"alacritty", "software"},
    {"kitty", "software"},
    {"wezterm", "software"},
    {"wezterm-gui", "software"},
    {"terminator", "software"},
    {"tilix", "software"},
    {"xfce4-terminal", "software"},
    {"foot", "software"},
    {"urxvt", "software"},
    // Medical imaging and practice software.
    {"weasis", "medical"},
    {"aeskulap", "medical"},
    {"ginkgocadx", "medical"},
    {"invesalius", "medical"},
    {"slicer", "medical"},
    {"gnumed", "medical"},
    {"freemedforms", "medical"},
    // Machine control, CAM and slicers for production.
    {"linuxcnc", "manufacturing"},
    {"candle", "manufacturing"},
    {"bcnc", "manufacturing"},
    {"ugs", "manufacturing"},
    {"camotics", "manufacturing"},
    {"flatcam", "manufacturing"},
    {"cura", "manufacturing"},
    {"ultimaker-cura", "manufacturing"},
    {"prusa-slicer", "manufacturing"},
    {"prusaslicer", "manufacturing"},
    {"superslicer", "manufacturing"},
    {"orca-slicer", "manufacturing"},
    {"bambu-studio", "manufacturing"},
    // CAD, electronics, simulation and numerics.
    {"freecad", "engineering"},
    {"librecad", "engineering"},
    {"qcad", "engineering"},
    {"kicad", "engineering"},
    {"eeschema", "engineering"},
    {"pcbnew", "engineering"},
    {"openscad", "engineering"},
    {"solvespace", "engineering"},
    {"fritzing", "engineering"},
    {"qucs", "engineering"},
    {"qucs-s", "engineering"},
    {"ngspice", "engineering"},
    {"gnuradio-companion", "engineering"},
    {"octave", "engineering"},
    {"octave-gui", "engineering"},
    {"matlab", "engineering"},
    {"scilab", "engineering"},
    {"paraview", "engineering"},
    {"gmsh", "engineering"},
    {"salome", "engineering"},
};

// A final "*" is dropped and the rest compared as a prefix: a pattern "foo-*" matches "Foo-bar"
// and "foo-" but not "foo". Other patterns must equal the whole name, ignoring case, so "XTerm"
// matches "xterm" but "xterm2" does not.
bool matches(const QString &name, const char *application)
{
    const QLatin1String pattern(application);
    if (pattern.endsWith(QLatin1Char('*')))
        return name.startsWith(pattern.chopped(1), Qt::CaseInsensitive);
    return name.compare(pattern, Qt::CaseInsensitive) == 0;
}

} // namespace

namespace ApplicationDomains {

// Names take priority over table order: for {"", "Konsole", "code"} the empty name is skipped and
// "Konsole" already yields "software", so "code" is never tried. Within one name, the first
// matching table entry wins.
std::optional<QString> domainFor(const QStringList &names)
{
    for (const QString &name : names) {
        // An empty name would match nothing exact, but a pattern of a lone "*" would match it by
        // prefix, so empty names are skipped outright.
        if (name.isEmpty())
            continue;
        for (const auto &[application, domain] : applicationDomains) {
            if (matches(name, application))
                return QString::fromLatin1(domain);
        }
    }
    // Also the result for an empty list or a list of empty names.
    return std::nullopt;
}

} // namespace ApplicationDomains
