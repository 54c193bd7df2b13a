// The page "Integração" of the system configuration dialog: the hospital's archive (PACS) and modality worklist as
// texts (what the settings hold, whether the typed texts differ, checking and writing them back), and their
// "Testar" buttons: a C-ECHO to the archive, a C-ECHO and today's query to the worklist, told in plain words.
#pragma once

#include "UBIniSettings.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace DicomEcho {
struct TOutcome;
}
namespace WorklistQuery {
struct TOutcome;
}

// The fields of the page, the archive's first, in the order they are checked.
enum class TIntegrationField {
    PacsHost,
    PacsPort,
    PacsCalledAE,
    PacsCallingAE,
    PacsTimeout,
    PacsUidRoot,
    WorklistHost,
    WorklistPort,
    WorklistCalledAE,
    WorklistCallingAE,
    WorklistTimeout,
    WorklistModality,
    WorklistStationAE
};
inline constexpr int kIntegrationFieldCount = 13;

struct TIntegrationTexts {
    std::array<QString, kIntegrationFieldCount> Fields;

    QString& operator[](TIntegrationField field) { return Fields[static_cast<int>(field)]; }
    const QString& operator[](TIntegrationField field) const { return Fields[static_cast<int>(field)]; }
    bool operator==(const TIntegrationTexts&) const = default;
};

struct TIntegrationProblem {
    TIntegrationField Field;
    QString Message;
};

// The longest a "Testar" waits for each step (connecting, each answer), whatever timeout is configured: the
// operator is waiting for the answer, and a node that takes longer to answer a C-ECHO is not working anyway.
inline constexpr int kIntegrationTestTimeout = 5;

// The caption the messages name a field by ("Servidor do PACS", "Porta da lista de trabalho", ...).
QString IntegrationFieldName(TIntegrationField field);

// The values as the file holds them, trimmed; a key the file lacks shows the value the program uses without it.
// Never throws for a value the program would refuse: the page shows it, so it can be mended.
TIntegrationTexts StoredIntegration(const TBIniSettings& settings);

// True when any text differs from the stored one.
bool HasIntegrationChanges(const TIntegrationTexts& typed, const TIntegrationTexts& stored);

// The first field the settings cannot take, or nothing: each host empty or a host name or address, ports 1 to
// 65535, waits 1 to 3600 s, AE titles 1 to 16 visible ASCII characters or spaces without "\" (the station's may be
// empty), the modality a DICOM code, the UID root digits and dots. The whole page, or one node's fields only.
std::optional<TIntegrationProblem> CheckIntegration(const TIntegrationTexts& typed);
std::optional<TIntegrationProblem> CheckPacs(const TIntegrationTexts& typed);
std::optional<TIntegrationProblem> CheckWorklist(const TIntegrationTexts& typed);

// Checks every field and writes nothing when one is wrong (returning it); otherwise writes [PACS] and
// [WORKLIST]. A failing write of the file itself throws.
std::optional<TIntegrationProblem> SaveIntegration(TBIniSettings& settings, const TIntegrationTexts& typed);

// The nodes of texts that passed the check.
TPacsSettings PacsOf(const TIntegrationTexts& typed);
TWorklistSettings WorklistOf(const TIntegrationTexts& typed);

// What a "Testar" found: whether the node works, and the sentence for the operator.
struct TIntegrationTestOutcome {
    bool Ok = false;
    QString Message;
};

// The sentences of the tests, from what the echo (and the worklist's query) answered.
TIntegrationTestOutcome PacsTestOutcome(const TPacsSettings& pacs, const DicomEcho::TOutcome& echo);
// query is null when the echo failed and no query was made.
TIntegrationTestOutcome WorklistTestOutcome(const TWorklistSettings& worklist, const DicomEcho::TOutcome& echo,
                                            const WorklistQuery::TOutcome* query);

// The tests of the typed values (saved or not), each wait bounded by kIntegrationTestTimeout: the archive's C-ECHO;
// the worklist's C-ECHO and, when it answers, its query for today's orders. A value the check refuses is told
// instead, and nothing is asked. Block until done; safe to run on a worker thread.
TIntegrationTestOutcome TestPacs(const TIntegrationTexts& typed);
TIntegrationTestOutcome TestWorklist(const TIntegrationTexts& typed);
