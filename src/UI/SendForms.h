#pragma once

#include "UI/CustomEditForm.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStringList>

namespace grabwire {

// The files window: collects files and folders (handed in, dropped on the window, removed one
// by one) and sends them as one zip archive or as a group of separate links.
class TUploadFilesForm final : public TCustomEditForm {
    Q_OBJECT

public:
    static constexpr int MinGroupWidth = 590;

    TUploadFilesForm(IPtr<IConfig> AConfig, TSendCommands ACommands, QWidget* AParent = nullptr);

    void Localize() override;

    // Replaces the list by the names (separated by CR).
    void SetFiles(const QString& AFiles);
    // Adds the names (separated by CR) not listed yet, in order.
    void AddNames(const QString& ANames);
    // Removes the entry at AIndex of the list.
    void DeleteEntry(int AIndex);
    const QStringList& Files() const { return FFiles; }

    QLabel lblCaption;
    QListWidget lbFiles;
    QLabel dtFiles;
    QLabel lblPublishAs;
    QRadioButton rbZipArchive;
    QRadioButton rbLinksGroup;

protected:
    bool Send() override;
    void cmbServerChange() override;
    void LoadChoices() override;
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;

private:
    void UpdatePublishOptions();

    TSendCommands FCommands;
    QStringList FFiles;
    QHBoxLayout FGroupRow;
    QVBoxLayout FGroup;
    QHBoxLayout FPublishRow;
};

// The text window: a text (typed, or the clipboard's) sent as a text file.
class TEditTextForm final : public TCustomEditForm {
    Q_OBJECT

public:
    TEditTextForm(IPtr<IConfig> AConfig, TSendCommands ACommands, QWidget* AParent = nullptr);

    void Localize() override;

    QString Text() const { return memText.toPlainText(); }
    void SetText(const QString& AText) { memText.setPlainText(AText); }

    QLabel lblCaption;
    QPlainTextEdit memText;

protected:
    bool Send() override;
    void cmbServerChange() override;

private:
    TSendCommands FCommands;
};

} // namespace grabwire
