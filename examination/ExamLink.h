// The examination window's link to the instrument: how it is made (a test may supply its own), how it is
// started when a new examination opens, and the message shown when that start breaks down.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class TSerial;

using TExamLinkMaker = std::function<std::unique_ptr<TSerial>()>;

// A new link on the instrument's serial port, or the one a test has installed.
std::unique_ptr<TSerial> CreateExamLink();

// For tests: while it lives, examination windows get their link from the maker.
class TExamLinkMakerScope {
public:
    explicit TExamLinkMakerScope(TExamLinkMaker maker);
    ~TExamLinkMakerScope();
    TExamLinkMakerScope(const TExamLinkMakerScope&) = delete;
    TExamLinkMakerScope& operator=(const TExamLinkMakerScope&) = delete;

private:
    TExamLinkMaker FPrevious;
};

enum class TLinkStart { Ready, OpenFailed, NotIdentified };

// Opens the link on the port named by the settings file, checks that the instrument identifies itself, and
// then starts the examination (I001) and lights the central fixation (C001). OpenFailed and NotIdentified
// have been reported by the link; a failing light is reported and the start goes on.
TLinkStart StartInstrument(TSerial& link, const QString& settingsFile);

// The message shown when talking to the instrument breaks down at start-up, ending with the maker's support
// telephone number (the sentence simply ends when there is none).
QString CommunicationProblemText(const QString& supportPhone);
