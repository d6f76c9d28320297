#include "screen/screenreader.h"

#include "screen/screensource.h"
#include "screen/session.h"

#include <QTimer>

ScreenReader::ScreenReader(QObject *parent)
    : QObject(parent),
      source_(screen::ChosenSource() == screen::SourceKind::Portal ? screen::MakePortalSource()
                                                                    : screen::MakeX11Source())
{
}

ScreenReader::~ScreenReader() = default;

bool ScreenReader::Busy() const
{
    return busy_;
}

bool ScreenReader::HidesWindows() const
{
    return source_->HidesWindows();
}

void ScreenReader::Read(const QRect &logical)
{
    if (busy_) {
        // The reading under way keeps its own done(); this one answers at once.
        QTimer::singleShot(0, this, [this] {
            emit done(QImage(), screen::ReadErrorText(screen::ReadError::EarlierReadUnderWay));
        });
        return;
    }
    busy_ = true;
    finishing_ = false;
    source_->Read(logical, [this](const QImage &image, std::optional<screen::ReadError> error) {
        // The first answer counts (a portal may also vanish after it answered).
        if (finishing_)
            return;
        finishing_ = true;
        // Always from the event loop, so that done() never comes from inside Read().
        QTimer::singleShot(0, this, [this, image = QImage(image), error]() mutable {
            source_->End();
            busy_ = false;
            finishing_ = false;
            emit done(image, error ? screen::ReadErrorText(*error) : QString());
            // The timer goes later: its hold on the image must not keep the
            // next read from reusing the memory it shows.
            image = QImage();
        });
    });
}
