// mzexport-designer: configures export components without code and saves them as form
// files, which mzexport --form runs. It loads the design-time plug-in of the export
// components (from its install location, or the path given with --plugin).
#include <cstdio>
#include <cstring>
#include <string>

#include <QApplication>

#include "designerwindow.h"
#include "intf/designintf.h"
#include "mzexport/platform/errors/exceptions.h"

int main(int argc, char** argv) {
    std::string plugin, form;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--plugin" && i + 1 < argc)
            plugin = argv[++i];
        else if (a == "--verbose")
            verbose = true;
        else if (a == "--help" || a == "-h") {
            std::printf("usage: mzexport-designer [--plugin LIBRARY] [--verbose] [FORM.mzf]\n");
            return 0;
        } else if (a.rfind("-", 0) == 0 && a != "-") {
            // Qt's own options (-platform ...) are left to QApplication.
            continue;
        } else {
            form = a;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("mzexport designer");
    try {
        if (plugin.empty()) plugin = mzdesigner::DefaultPluginPath();
        mzdesigner::LoadDesignPlugin(plugin);
    } catch (const mz::Exception& e) {
        std::fprintf(stderr, "mzexport-designer: %s\n", e.Message().c_str());
        return 1;
    }
    mzdesigner::RegisterDataAccessPage();
    if (verbose) {
        // What was loaded, for a look from the shell (and the tests under a real display).
        std::string pages;
        for (const auto& p : mz::PalettePages())
            pages += (pages.empty() ? "" : ", ") + p.Name + " (" + std::to_string(p.Classes.size()) + ")";
        std::printf("mzexport-designer: loaded %s; palette pages: %s\n", plugin.c_str(), pages.c_str());
        std::fflush(stdout);
    }
    mzdesigner::TDesignerWindow window;
    if (!form.empty()) window.OpenFormFile(form);
    window.show();
    return app.exec();
}
