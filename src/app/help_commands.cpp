// The Help menu: the help document, the maker's web site and the About window.
#include "app/main_window.h"
#include "dialogs/about_window.h"
#include "system/web_and_help.h"

namespace tsw {

void MainWindow::HelpCommand() { ShowHelp(env().start); }

void MainWindow::WebsiteCommand() { OpenUrl(WebsiteAddress(), env().start); }

void MainWindow::AboutCommand() {
  AboutContext context;
  context.mainWindow = this;
  context.portable = env().data.PortableMode;
  context.websiteAddress = WebsiteAddress();
  context.start = env().start;
  ShowAboutWindow(context);
}

}  // namespace tsw
