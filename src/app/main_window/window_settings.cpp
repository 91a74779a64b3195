/*
 * Carries window state between runs through an INI file in the per-user folder, and ties keys to
 * buttons of the local file page. Restoring and saving use the same keys, so a renamed key or
 * splitter loses its stored value. The last project is written separately from the rest, by
 * remember_last_project(). Without a per-user folder, nothing is read or written.
 */
#include "app/main_window/window_settings.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>

#include "app/main_window/local_file_page.h"
#include "app/main_window/main_window.h"

namespace lorvane {

namespace {

// Callers check for an empty folder first; otherwise this would be a relative path, and the file
// would land in the working directory.
QString settings_file(const Session& session) {
  return QString::fromStdString((session.folders.app_data_folder / "window.ini").string());
}

}  // namespace

void restore_window_settings(MainWindow& window, Session& session) {
  if (session.folders.app_data_folder.empty()) return;
  QSettings settings(settings_file(session), QSettings::IniFormat);
  const QByteArray geometry = settings.value("geometry").toByteArray();
  if (!geometry.isEmpty()) window.restoreGeometry(geometry);
  // The object name is the storage key, so unnamed splitters are passed over. A splitter with no
  // stored state keeps its present sizes.
  for (QSplitter* splitter : window.findChildren<QSplitter*>()) {
    if (splitter->objectName().isEmpty()) continue;
    const QByteArray state = settings.value("splitter/" + splitter->objectName()).toByteArray();
    if (!state.isEmpty()) splitter->restoreState(state);
  }
  // Without a project on the command line the last one is the one the open button opens.
  LocalFilePage* page = window.local_file_page();
  const QString last = settings.value("last-project").toString();
  if (!session.project_state.project_name && !last.isEmpty()) {
    const int index = page->project_list()->findText(last);
    // findText() gives -1 when the remembered project is no longer in the list, and the selection
    // then stays as it is.
    if (index >= 0) {
      page->project_list()->setCurrentIndex(index);
      // setCurrentIndex() does not emit activated, which Qt reserves for a user's choice, so it is
      // emitted by hand to run whatever is connected to it.
      emit page->project_list()->activated(index);
    }
  }
  page->setProperty("last-xml-folder", settings.value("last-xml-folder").toString());
}

void save_window_settings(MainWindow& window, Session& session) {
  if (session.folders.app_data_folder.empty()) return;
  QSettings settings(settings_file(session), QSettings::IniFormat);
  settings.setValue("geometry", window.saveGeometry());
  for (QSplitter* splitter : window.findChildren<QSplitter*>())
    if (!splitter->objectName().isEmpty())
      settings.setValue("splitter/" + splitter->objectName(), splitter->saveState());
  // Without a parsed file the folder stored earlier is kept. Only the directory is stored:
  // "/data/in/dump.xml" gives "/data/in".
  if (session.parser_state.file_full_path) {
    settings.setValue(
        "last-xml-folder",
        QFileInfo(QString::fromStdString(*session.parser_state.file_full_path)).absolutePath());
  }
}

void remember_last_project(Session& session) {
  if (session.folders.app_data_folder.empty() || !session.project_state.project_name) return;
  QSettings settings(settings_file(session), QSettings::IniFormat);
  settings.setValue("last-project", QString::fromStdString(*session.project_state.project_name));
}

void install_shortcuts(MainWindow& window) {
  LocalFilePage* page = window.local_file_page();
  // The button must not be null, since its text is read at once. It is also the connection's
  // context object, so the connection ends with it.
  const auto bind = [&](const QKeySequence& keys, QPushButton* button) {
    auto* shortcut = new QShortcut(keys, &window);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
      // A shortcut belongs to the whole window, so this check keeps it from pressing a button that
      // is hidden, for instance on a tab page not in front.
      if (button->isEnabled() && button->isVisibleTo(button->window())) button->click();
    });
    button->setToolTip(button->text() + " (" + keys.toString(QKeySequence::NativeText) + ")");
  };
  bind(QKeySequence(Qt::CTRL | Qt::Key_O), page->open_button());
  bind(QKeySequence(Qt::CTRL | Qt::Key_S), page->button("Save"));
  bind(QKeySequence(Qt::Key_F5), page->button("Parse"));
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), page->button("Morpology"));
}

}  // namespace lorvane
