/*
 * Builds the progress window for a job and keeps it in step with the job's status. The constructor
 * hands the job to a TVProgressThread, lays out two labelled bars and a Stop button, and starts a
 * timer. On each timeout, Tick copies the status percentages and texts into the widgets until the
 * status reports finished or a stop request, then ends the dialog as Accepted. Stop raises the
 * stop request and ends it as Rejected. Escape and the close box are refused while MayClose is
 * false, and ReleaseWhenDone defers deletion until the thread has ended.
 */
#include "desktop/dialogs/progress/formprogress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace {

// The period of Tick; each tick reads the shared status once.
constexpr std::chrono::milliseconds kRefreshPeriod{200};
constexpr int kWidth = 350;
// The sub-progress row adds 30 pixels when shown: 145 against 115, always at width 350.
constexpr int kHeightWithSub = 145;
constexpr int kHeightWithoutSub = 115;

// Bars count in percent with their own text hidden, since the label above them carries the status
// text.
QProgressBar *NamedBar(const QString &name, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    return bar;
}

} // namespace

TFormProgress::TFormProgress(QWidget *owner, std::unique_ptr<TVBaseProgress> job)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormProgress"));
    // Closing this dialog must not end the application, even when it is the last window shown.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_overallLabel = new QLabel(tr("Overall progress :"), this);
    m_overallLabel->setObjectName(QStringLiteral("LabelOverallProgress"));
    m_overall = NamedBar(QStringLiteral("ProgressBarOverall"), this);
    m_subLabel = new QLabel(tr("Sub progress :"), this);
    m_subLabel->setObjectName(QStringLiteral("LabelSubProgress"));
    m_sub = NamedBar(QStringLiteral("ProgressBarSub"), this);
    m_stop = new QPushButton(tr("Stop"), this);
    m_stop->setObjectName(QStringLiteral("ButtonStop"));
    connect(m_stop, &QPushButton::clicked, this, &TFormProgress::StopClicked);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_overallLabel);
    layout->addWidget(m_overall);
    layout->addWidget(m_subLabel);
    layout->addWidget(m_sub);
    layout->addStretch();
    layout->addWidget(m_stop, 0, Qt::AlignCenter);

    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshPeriod);
    connect(m_timer, &QTimer::timeout, this, &TFormProgress::Tick);

    // Made before SetSubProgressVisible and the timer start, since GetStatus and Tick dereference
    // m_thread.
    m_thread = std::make_unique<TVProgressThread>(std::move(job));
    SetSubProgressVisible(false);
    m_timer->start();
}

TFormProgress::~TFormProgress()
{
    // The timer is stopped first so no Tick reads the status during teardown, and the stop request
    // is raised before reset destroys the thread object.
    m_timer->stop();
    m_thread->GetStatus().RequestStop();
    m_thread.reset();
}

void TFormProgress::SetSubProgressVisible(bool visible)
{
    m_subVisible = visible;
    m_subLabel->setVisible(visible);
    m_sub->setVisible(visible);
    resize(kWidth, visible ? kHeightWithSub : kHeightWithoutSub);
}

void TFormProgress::showEvent(QShowEvent *event)
{
    // The title and button text are read at show time, so a job can set them after construction
    // but before the window appears.
    setWindowTitle(GetStatus().GetTitle());
    m_stop->setText(GetStatus().GetButtonText());
    QDialog::showEvent(event);
}

void TFormProgress::RefreshFromStatus()
{
    TVProgressStatus &status = GetStatus();
    // qBound clamps what the job reports: 120 shows as 100 and -5 as 0.
    m_overall->setValue(qBound(0, status.GetOverallPercent(), 100));
    m_overallLabel->setText(tr("Overall Progress ") + status.GetOverallText());
    m_sub->setValue(qBound(0, status.GetSubPercent(), 100));
    m_subLabel->setText(tr("Sub Progress ") + status.GetSubText());
}

void TFormProgress::Tick()
{
    TVProgressStatus &status = GetStatus();
    if (!status.GetStopRequested() && !status.GetFinished()) {
        RefreshFromStatus();
        return;
    }
    // After done hides the window the timer keeps ticking, and the isVisible check keeps done from
    // being called again.
    if (isVisible())
        done(QDialog::Accepted);
}

void TFormProgress::StopClicked()
{
    // This also makes MayClose true and turns the next Tick from a refresh into closing.
    GetStatus().RequestStop();
    if (isVisible())
        done(QDialog::Rejected);
}

bool TFormProgress::MayClose() const
{
    const TVProgressStatus &status = m_thread->GetStatus();
    // Succeeded alone is enough to let the window close, even before finished is set.
    return status.GetFinished() || status.GetStopRequested() || status.GetSucceeded();
}

void TFormProgress::reject()
{
    // Escape and the window's close command: only once the job let go.
    if (MayClose())
        QDialog::reject();
}

void TFormProgress::closeEvent(QCloseEvent *event)
{
    if (MayClose())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void TFormProgress::ReleaseWhenDone()
{
    // Hidden at once. If the thread is still running, deletion waits for its finished signal, so
    // the destructor never runs while the job is inside a step.
    hide();
    if (m_thread->isFinished())
        deleteLater();
    else
        connect(m_thread.get(), &QThread::finished, this, &QObject::deleteLater);
}
