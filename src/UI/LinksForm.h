#pragma once

#include "Intf/Config.h"
#include "Intf/LinksPresenter.h"
#include "Intf/UploadRequest.h"
#include "UI/DialogForms.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include <array>
#include <memory>
#include <vector>

namespace grabwire {

// The result of a successful upload: the link and the embedding codes for forums, blogs,
// instant messengers and wikis, the QR code of the link, and the share pages. A check box
// switches these windows off for good.
class TLinksForm final : public TCustomDlgForm2 {
    Q_OBJECT

public:
    TLinksForm(IPtr<IConfig> AConfig, QWidget* AParent = nullptr);
    ~TLinksForm() override;

    void SetupHints() override;
    void Localize() override;
    void SetUploadResponse(IPtr<IUploadResponse> AResponse);

    // The share page of one service ("fb", "goo", "ok", "sb", "tw", "vk") for the answer.
    QString SharePage(const QString& AType) const;

    QPushButton btnLink, btnForum, btnBlog, btnIM, btnWiki;
    QPlainTextEdit memLink;
    QPushButton btnCopy;
    QLabel imgQRCode;
    QCheckBox chkDontShow;
    std::array<QPushButton, 6> btnShare;

protected:
    void closeEvent(QCloseEvent* AEvent) override;
    void keyReleaseEvent(QKeyEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void ShowText(const QString& AText);

    IPtr<IConfig> FConfig;
    IPtr<IUploadResponse> FUploadResponse;
    QString FLink, FForum, FBlog, FIM, FWiki;
    // The outer layout first: the inner ones go before it, so it never deletes them itself.
    QVBoxLayout FBodyItems;
    QHBoxLayout FTypes;
    QHBoxLayout FMiddle;
    QHBoxLayout FShares;
};

// Opens a links window for every successful upload (each freed when it closes).
class TLinksPresenter final : public TRefCounted<ILinksPresenter> {
public:
    explicit TLinksPresenter(IPtr<IConfig> AConfig);
    ~TLinksPresenter() override;

    void ShowLinks(IPtr<IUploadResponse> AResponse) override;
    int OpenWindows() const { return static_cast<int>(FWindows.Items().size()); }

private:
    IPtr<IConfig> FConfig;
    TOpenWindows<TLinksForm> FWindows;
};

} // namespace grabwire
