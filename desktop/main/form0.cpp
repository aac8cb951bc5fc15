#include "desktop/main/form0.h"

#include <QDebug>
#include <QScreen>

#include <algorithm>

#include <exception>

namespace {
TForm0::ModalRunner &ModalRunnerStorage()
{
    static TForm0::ModalRunner runner;
    return runner;
}
} // namespace

TForm0::TForm0(const Args &args)
    : QDialog(nullptr)
    , m_key(args.key)
    , m_parameters(args.parameters)
    , m_mode(args.mode)
    , m_context(args.context)
    , m_owner(args.owner)
{
    // Only the main window ends the program; an open document window must
    // not keep it alive, nor be the last window that quits it.
    setAttribute(Qt::WA_QuitOnClose, false);
}

TForm0::~TForm0() = default;

void TForm0::RunSetup()
{
    try {
        SetupForm();
        AfterSetup();
    } catch (const std::exception &e) {
        // A dialog that could not be built is never shown; the opener frees it.
        qWarning().noquote() << metaObject()->className() << "set-up failed:" << e.what();
        m_ready = false;
    } catch (...) {
        qWarning().noquote() << metaObject()->className() << "set-up failed";
        m_ready = false;
    }
}

void TForm0::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    QScreen *screen = m_owner ? m_owner->screen() : this->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The frame the window system adds, where it has added one yet.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize most = room.size() - frame;
    if (width() > most.width() || height() > most.height())
        resize(std::min(width(), most.width()), std::min(height(), most.height()));
    QRect place = frameGeometry();
    place.moveRight(std::min(place.right(), room.right()));
    place.moveBottom(std::min(place.bottom(), room.bottom()));
    place.moveLeft(std::max(place.left(), room.left()));
    place.moveTop(std::max(place.top(), room.top()));
    if (place.topLeft() != frameGeometry().topLeft())
        move(place.topLeft());
}

void TForm0::SetModalRunner(ModalRunner runner) { ModalRunnerStorage() = std::move(runner); }

bool ShowWhenReady(TForm0 &dialog)
{
    if (!dialog.IsReady())
        return false;
    dialog.show();
    return true;
}

std::optional<int> ExecWhenReady(TForm0 &dialog)
{
    if (!dialog.IsReady())
        return std::nullopt;
    if (const TForm0::ModalRunner &runner = ModalRunnerStorage()) {
        dialog.show();
        const int result = runner(dialog);
        dialog.hide();
        return result;
    }
    return dialog.exec();
}
