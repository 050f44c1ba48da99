/*
 * Carries out the window's desktop requests with Qt's dialogs, locale and file functions. Text
 * crosses between UTF-8 strings and QString, and paths handed back to the window's code get the
 * host's separators. The boxes and the file dialog run an event loop inside the call, so other
 * events of the program can be handled before it returns.
 */
#include "qt_desktop_platform.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStringList>

#include "file_names.h"
#include "qt_settings_key.h"
#include "shell_application.h"

namespace {

// Qt's form of a host path: '/' between names on every host.
QString QtPath(const std::string& path) {
    return QDir::fromNativeSeparators(QString::fromStdString(path));
}

}  // namespace

QString QtNameFilter(const FileFilter& filter) {
    const QString description = QString::fromStdString(filter.description);
    QString pattern = QString::fromStdString(filter.pattern);
    // A description that already shows its patterns is used as it is.
    if (description.endsWith("(" + pattern + ")")) return description;
#ifndef _WIN32
    // "*.*" matches only names with a dot, and outside Windows many files have none.
    if (pattern == "*.*") pattern = "*";
#endif
    // Qt reads the patterns from the brackets, separated by spaces: "Models" with "*.a;*.b"
    // becomes "Models (*.a *.b)".
    return description + " (" + pattern.replace(';', ' ') + ")";
}

QString BoxText(const std::string& text) {
    return QString::fromStdString(text).replace('\r', '\n');
}

std::optional<FileDialogChoice> QtDesktopPlatform::ChooseFile(const FileDialogRequest& request) {
    QFileDialog dialog(owner_, QString::fromStdString(request.title));
    dialog.setWindowModality(Qt::ApplicationModal);
    const bool saving = request.kind == FileDialogKind::Save;
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.options.fileMustExist ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
    // The option turns the question off, hence the negation. For a name left as typed this is the
    // only question, since FileDialog asks just where it added an extension.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.options.overwritePrompt);
    dialog.setSizeGripEnabled(request.options.enableSizing);
    // No default suffix: Qt would add it after the desktop's own dialog (GTK,
    // a portal) checked only the name as typed, so FileDialog adds it and asks.

    QStringList nameFilters;
    for (const FileFilter& filter : request.filters) nameFilters << QtNameFilter(filter);
    dialog.setNameFilters(nameFilters);
    // filterIndex counts from 1, so 2 selects nameFilters[1]; an index outside the list leaves the
    // dialog's own selection.
    if (request.filterIndex >= 1 && request.filterIndex <= nameFilters.size())
        dialog.selectNameFilter(nameFilters[request.filterIndex - 1]);

    // A proposed name with a folder starts there, like the last model file chosen.
    const std::string nameFolder = ExtractFilePath(request.fileName);
    if (!nameFolder.empty())
        dialog.setDirectory(QtPath(nameFolder));
    else if (!request.startingFolder.empty())
        dialog.setDirectory(QtPath(request.startingFolder));
    // Only the bare name is passed, as its folder, if it has one, was set above.
    dialog.selectFile(QString::fromStdString(ExtractFileName(request.fileName)));

    // The position found is turned back to counting from 1. A filter that is not in the list gives
    // -1 + 1 = 0, which the range check above passes over if the dialog is shown again.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // Qt answers with "/" everywhere; the file-name rules want the host's separators.
    return FileDialogChoice{
        QDir::toNativeSeparators(dialog.selectedFiles().constFirst()).toStdString(),
        static_cast<int>(nameFilters.indexOf(dialog.selectedNameFilter())) + 1};
}

void QtDesktopPlatform::ShowMessage(const std::string& text, const std::string& caption,
                                    MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    QString::fromStdString(caption), BoxText(text), QMessageBox::Ok);
    // Without this, a message holding something like a tag could be taken for rich text, and its
    // line breaks would be lost.
    box.setTextFormat(Qt::PlainText);
    // Shown without exec(): exec() would make the box modal over the program.
    box.setWindowModality(Qt::NonModal);
    // show() returns at once, so this local loop is what holds the caller until the box is done.
    // finished also comes when the box is closed by Escape or its title bar, so the loop ends then
    // too.
    QEventLoop untilOk;
    QObject::connect(&box, &QMessageBox::finished, &untilOk, &QEventLoop::quit);
    box.show();
    untilOk.exec();
}

void QtDesktopPlatform::ShowError(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption), BoxText(text),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool QtDesktopPlatform::AskYesNo(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), BoxText(text),
                    QMessageBox::Yes | QMessageBox::No, owner_);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    // No is also the answer when the box is closed with Escape, so only a press of Yes gives true.
    return box.exec() == QMessageBox::Yes;
}

std::string QtDesktopPlatform::RegionalDecimalSymbol() {
    // system() is asked on each call, not the program's default locale, which could differ from
    // the user's settings.
    return QLocale::system().decimalPoint().toStdString();
}

std::unique_ptr<SettingsKey> QtDesktopPlatform::OpenSettings() {
    return std::make_unique<QtSettingsKey>();
}

bool QtDesktopPlatform::FileExists(const std::string& path) {
    // A symbolic link is followed, so one whose target is gone counts as not existing.
    return QFileInfo::exists(QString::fromStdString(path));
}

bool QtDesktopPlatform::IsFolder(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isDir();
}

std::string QtDesktopPlatform::ProgramPath() {
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdString();
}

std::string QtDesktopPlatform::LowerCase(std::string_view text) {
    // The length is passed because a string_view need not end in a zero byte. Lowering happens on
    // the decoded text, so a letter of several UTF-8 bytes is changed as a whole.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .toLower()
        .toStdString();
}

void QtDesktopPlatform::Terminate() {
    // The cast is unchecked: the application object must exist and be the ShellApplication that
    // main creates.
    static_cast<ShellApplication*>(QCoreApplication::instance())->Terminate();
}
