#include "UBIniSettings.h"

#include "NumberFormat.h"
#include "PolycyteError.h"
#include "ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <optional>
// Values pass through as the bytes of the file: the program reads and writes UTF-8 text itself.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

std::unique_ptr<TBIniSettings> IniSettings;

namespace {

const QString kMissing = QStringLiteral("error");

QString Quoted(const char* section, const char* key, const QString& text)
{
    return QStringLiteral("[%1] %2 = \"%3\"").arg(QLatin1String(section), QLatin1String(key), text);
}

// Loads the file into the parser; a missing or unreadable file leaves it empty, so every key reads missing.
// The parser keeps every value of a key written more than once (a repeated line, or a section repeated with the
// key in it again): the last one would win without a word, so such a file is refused, naming the key.
void LoadInto(CSimpleIniA& ini, const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = file.readAll();
    ini.LoadData(data.constData(), static_cast<size_t>(data.size()));
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    for (const CSimpleIniA::Entry& section : sections) {
        CSimpleIniA::TNamesDepend keys;
        ini.GetAllKeys(section.pItem, keys);
        for (const CSimpleIniA::Entry& key : keys) {
            CSimpleIniA::TNamesDepend values;
            ini.GetAllValues(section.pItem, key.pItem, values);
            if (values.size() > 1)
                throw EPolycyteError(
                    QStringLiteral("Configuração inválida em \"%1\": a chave [%2] %3 aparece mais de uma vez")
                        .arg(filePath, QString::fromUtf8(section.pItem), QString::fromUtf8(key.pItem)));
        }
    }
}

// A line break (or another control character) in a value would end its line in the file, and what follows
// would be read as keys and sections of their own.
bool BreaksLine(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c.category() == QChar::Other_Control && c != QLatin1Char('\t')) ||
               c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
    });
}

// The file's text with one key set, every other byte as it was: its comments, blank lines, order and line ends.
// The parser's own Save would lay the whole file out anew (blank lines before every commented key and between
// sections), so the file would change at a save that changes nothing. Sections and keys are found as the parser
// finds them (case-insensitive, the key before the first "=", trimmed). A key the file lacks goes after the last
// key of its section (the last one of that name); a section it lacks goes at the end.
QByteArray WithValue(const QByteArray& text, const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    const QByteArray newline = text.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    QList<QByteArray> lines = text.split('\n');
    // The text after the last line end is a line only when it holds something.
    const bool endsWithNewline = text.isEmpty() || text.endsWith('\n');
    if (endsWithNewline)
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);

    const auto same = [](const QByteArray& a, const QByteArray& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    const auto header = [](QByteArray line, qsizetype at) -> std::optional<QByteArray> {
        if (at == 0 && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3); // the UTF-8 signature the parser skips
        line = line.trimmed();
        if (!line.startsWith('[') || !line.contains(']'))
            return std::nullopt;
        return line.mid(1, line.indexOf(']') - 1).trimmed();
    };
    bool inSection = false;
    qsizetype insertAt = -1; // after the last key line (or the header) of the last section of that name
    for (qsizetype at = 0; at < lines.size(); ++at) {
        const QByteArray trimmed = lines[at].trimmed();
        if (const std::optional<QByteArray> name = header(lines[at], at)) {
            inSection = same(*name, section);
            if (inSection)
                insertAt = at + 1;
            continue;
        }
        if (!inSection || trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#'))
            continue;
        const qsizetype equals = lines[at].indexOf('=');
        if (equals < 0)
            continue;
        insertAt = at + 1;
        if (!same(lines[at].left(equals).trimmed(), key))
            continue;
        // The key as written and the blanks around "=" stay; only the value is replaced.
        qsizetype valueAt = equals + 1;
        while (valueAt < lines[at].size() && (lines[at][valueAt] == ' ' || lines[at][valueAt] == '\t'))
            ++valueAt;
        lines[at] = lines[at].left(valueAt) + value;
        insertAt = -2;
        break;
    }
    if (insertAt >= 0) {
        lines.insert(insertAt, key + '=' + value);
    } else if (insertAt == -1) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QByteArray();
        lines << '[' + section + ']' << key + '=' + value;
    }
    QByteArray result = lines.join(newline);
    if (endsWithNewline || insertAt != -2)
        result += newline;
    return result;
}

} // namespace

QString DefaultSettingsFile() { return ProgramFolder::Resolve(ProgramFolder::Path(), QStringLiteral("polycyte.ini")); }

TBIniSettings::TBIniSettings() : TBIniSettings(DefaultSettingsFile()) {}

TBIniSettings::TBIniSettings(const QString& fileName) : FFileName(fileName) { Load(); }

QString TBIniSettings::ReadValue(const QString& filePath, const QString& tag, const QString& section,
                                 const QString& key)
{
    CSimpleIniA ini(true, true);
    LoadInto(ini, filePath);
    const QByteArray s = section.toUtf8();
    const QByteArray k = key.toUtf8();
    if (tag == QLatin1String("Int"))
        return QString::number(ini.GetLongValue(s.constData(), k.constData(), 1));
    if (tag == QLatin1String("Bool"))
        return ini.GetBoolValue(s.constData(), k.constData(), true) ? QStringLiteral("True") : QStringLiteral("False");
    if (tag == QLatin1String("Str"))
        return QString::fromUtf8(ini.GetValue(s.constData(), k.constData(), "error"));
    return QString();
}

void TBIniSettings::WriteValue(const QString& filePath, const QString& tag, bool boolValue, const QString& text,
                               const QString& key, const QString& section)
{
    QString value;
    if (tag == QLatin1String("Int"))
        value = QString::number(NumberFormat::StrToInt(text));
    else if (tag == QLatin1String("Str"))
        value = text;
    else if (tag == QLatin1String("Bool"))
        value = boolValue ? QStringLiteral("true") : QStringLiteral("false");
    else
        return;
    if (BreaksLine(value))
        throw EPolycyteError(
            QStringLiteral("O valor de [%1] %2 não pode ter quebras de linha nem caracteres de controle")
                .arg(section, key));

    CSimpleIniA ini(true, true);
    LoadInto(ini, filePath); // refuses a file with a key written twice
    QByteArray current;
    if (QFile file(filePath); file.open(QIODevice::ReadOnly))
        current = file.readAll();
    const QByteArray s = section.toUtf8();
    const QByteArray k = key.toUtf8();
    const QByteArray v = value.toUtf8();
    QByteArray data = WithValue(current, s, k, v);
    // The edit is checked by reading it back with the parser; a line the two read differently (none is known)
    // falls back to the parser's own layout rather than to a wrong value.
    CSimpleIniA check(true, true);
    check.LoadData(data.constData(), static_cast<size_t>(data.size()));
    const char* stored = check.GetValue(s.constData(), k.constData(), nullptr);
    if (!stored || QByteArray(stored) != v.trimmed()) {
        ini.SetSpaces(false);
        ini.SetValue(s.constData(), k.constData(), v.constData(), nullptr, true);
        std::string saved;
        ini.Save(saved);
        data = QByteArray::fromStdString(saved);
    }

    // Written through a temporary file and renamed, so a failed write never leaves half a settings file.
    // The file may hold the database password: it is left readable and writable by its owner only, unless it is
    // an installed workstation's, shared with the group of the clinic's users alone (read and write for the group,
    // nothing for others), which keeps the group's access. Others never have any.
    QSaveFile file(filePath);
    constexpr QFileDevice::Permissions kShared = QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    constexpr QFileDevice::Permissions kOthers =
        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions existing = QFileInfo(filePath).permissions();
    const bool shared = (existing & kShared) == kShared && (existing & kOthers) == QFileDevice::Permissions();
    const QFileDevice::Permissions permissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | (shared ? kShared : QFileDevice::Permissions());
    const bool written =
        file.open(QIODevice::WriteOnly) && file.setPermissions(permissions) &&
        file.write(data.data(), static_cast<qint64>(data.size())) == static_cast<qint64>(data.size()) && file.commit();
    if (!written)
        throw EPolycyteError(QStringLiteral("Não foi possível gravar o arquivo de configuração \"%1\": %2")
                                 .arg(filePath, file.errorString()));
}

bool TBIniSettings::IsWritableText(const QString& text) { return !BreaksLine(text); }

QString TBIniSettings::NormalizeDecimal(const QString& text)
{
    const QChar separator = NumberFormat::DecimalSeparator();
    if (text.contains(separator))
        return text;
    QString result = text;
    const QChar other = separator != QLatin1Char(',') ? QLatin1Char(',') : QLatin1Char('.');
    const qsizetype at = result.indexOf(other);
    if (at >= 0)
        result[at] = separator;
    return result;
}

QString TBIniSettings::Read(const char* section, const char* key) const
{
    return ReadValue(FFileName, QStringLiteral("Str"), QLatin1String(section), QLatin1String(key));
}

void TBIniSettings::Write(const char* section, const char* key, const QString& text)
{
    WriteValue(FFileName, QStringLiteral("Str"), false, text, QLatin1String(key), QLatin1String(section));
}

QString TBIniSettings::FileNumber(const char* pattern, double value) const
{
    return NumberFormat::FormatFloat(QLatin1String(pattern), value, FDecimalSeparator.front());
}

bool TBIniSettings::HasKey(const char* section, const char* key) const
{
    CSimpleIniA ini(true, true);
    LoadInto(ini, FFileName);
    return ini.GetValue(section, key, nullptr) != nullptr;
}

QString TBIniSettings::MissingKeyText(const char* section, const char* key, const QString& expected) const
{
    return QStringLiteral("Configuração inválida em \"%1\": falta a chave [%2] %3 (%4)")
        .arg(FFileName, QLatin1String(section), QLatin1String(key), expected);
}

double TBIniSettings::ReadFloat(const char* section, const char* key, bool normalize) const
{
    const QString text = Read(section, key);
    try {
        return NumberFormat::StrToFloat(normalize ? NormalizeDecimal(text) : text);
    } catch (const EConvertError&) {
        // A key that is not in the file at all is said to be missing, not shown with the reader's stand-in text.
        if (text == kMissing && !HasKey(section, key))
            throw EConvertError(MissingKeyText(section, key, QStringLiteral("um número")));
        throw EConvertError(QStringLiteral("Configuração inválida em \"%1\": %2 não é um número válido")
                                .arg(FFileName, Quoted(section, key, text)));
    }
}

std::int64_t TBIniSettings::ReadInt(const char* section, const char* key, bool normalize, std::int64_t min,
                                    std::int64_t max) const
{
    const QString text = Read(section, key);
    try {
        const std::int64_t value = NumberFormat::StrToInt(normalize ? NormalizeDecimal(text) : text);
        if (value >= min && value <= max)
            return value;
    } catch (const EConvertError&) {
        if (text == kMissing && !HasKey(section, key))
            throw EConvertError(MissingKeyText(section, key, QStringLiteral("um número inteiro de %1 a %2").arg(min).arg(max)));
    }
    throw EConvertError(QStringLiteral("Configuração inválida em \"%1\": %2 não é um número inteiro de %3 a %4")
                            .arg(FFileName, Quoted(section, key, text))
                            .arg(min)
                            .arg(max));
}

std::array<int, 3> TBIniSettings::ReadColour(const char* section, const char* key) const
{
    const QString text = Read(section, key);
    const QStringList parts = text.split(QLatin1Char(','));
    std::array<int, 3> colour{};
    bool usable = parts.size() == 3;
    for (int k = 0; usable && k < 3; ++k) {
        bool ok = false;
        colour[static_cast<std::size_t>(k)] = parts[k].trimmed().toInt(&ok);
        usable = ok && colour[static_cast<std::size_t>(k)] >= 0 && colour[static_cast<std::size_t>(k)] <= 255;
    }
    if (!usable)
        throw EConvertError(QStringLiteral("Configuração inválida em \"%1\": %2 deve ser uma cor R,G,B com três "
                                           "números de 0 a 255 (por exemplo 64,64,64)")
                                .arg(FFileName, Quoted(section, key, text)));
    return colour;
}

void TBIniSettings::Load()
{
    FDecimalSeparator = Read("SYSTEM", "decimalSeparator");
    // A missing key reads "error", whose "e" would become the decimal mark and make every number read
    // wrongly; a mark that is a digit, sign or blank would do the same. Refuse them by name instead.
    const QChar mark = FDecimalSeparator.isEmpty() ? QChar() : FDecimalSeparator.front();
    const bool usable = FDecimalSeparator != kMissing && !FDecimalSeparator.isEmpty() && !mark.isDigit() &&
                        !mark.isSpace() && mark != QLatin1Char('+') && mark != QLatin1Char('-') &&
                        mark.toLower() != QLatin1Char('e');
    if (!usable)
        throw EPolycyteError(QStringLiteral("Configuração inválida em \"%1\": %2 deve ser o separador decimal "
                                            "(por exemplo \".\" ou \",\")")
                                 .arg(FFileName, Quoted("SYSTEM", "decimalSeparator", FDecimalSeparator)));
    NumberFormat::SetDecimalSeparator(mark);

    FNCAverage = ReadFloat("AUTOCAPTURE", "average", true);
    FNCStdDev = ReadFloat("AUTOCAPTURE", "sd", true);
    FTolerance = ReadFloat("AUTOCAPTURE", "tolerance", true);
    FMaxFrames = static_cast<std::uint16_t>(ReadInt("CAPTURE", "maxFrames", true, 0, UINT16_MAX));
    FFIRLen = static_cast<std::int32_t>(ReadInt("IMAGEPROCESSING", "FIRlen", true, INT32_MIN, INT32_MAX));
    FMinBlack = static_cast<std::int32_t>(ReadInt("IMAGEPROCESSING", "minBlack", true, INT32_MIN, INT32_MAX));
    FAlpha0 = ReadFloat("IMAGEPROCESSING", "alpha0", true);
    FBeta0 = ReadFloat("IMAGEPROCESSING", "beta0", true);
    FLargMin = ReadFloat("IMAGEPROCESSING", "largMin", true);
    FPerc = ReadFloat("IMAGEPROCESSING", "perc", true);
    // Keys added after the first installations: a file written before them keeps the factory look.
    FOutlineColour = HasKey("IMAGEPROCESSING", "outlineColor") ? ReadColour("IMAGEPROCESSING", "outlineColor")
                                                               : std::array<int, 3>{64, 64, 64};
    FOutlineWidth = HasKey("IMAGEPROCESSING", "outlineWidth")
                        ? static_cast<int>(ReadInt("IMAGEPROCESSING", "outlineWidth", false, 1, 5))
                        : 1;
    FMinCountedCells = HasKey("ANALYSIS", "minCountedCells")
                           ? static_cast<int>(ReadInt("ANALYSIS", "minCountedCells", true, 1, UINT16_MAX))
                           : 100;
    FBestFrames =
        HasKey("ANALYSIS", "bestFrames") ? static_cast<int>(ReadInt("ANALYSIS", "bestFrames", true, 1, 300)) : 3;
    // An installation from before the accounts gets them: its first start asks for the administrator's password.
    FLoginRequired = !HasKey("SECURITY", "login") || ReadInt("SECURITY", "login", false, 0, 1) == 1;
    FTracedFigures = !HasKey("ANALYSIS", "tracedFigures") || ReadInt("ANALYSIS", "tracedFigures", false, 0, 1) == 1;
    FIdleMinutes =
        HasKey("SECURITY", "idleMinutes") ? static_cast<int>(ReadInt("SECURITY", "idleMinutes", false, 1, 480)) : 10;
    FMaxDensityPrecision = 5.0;
    if (HasKey("ANALYSIS", "maxDensityPrecision")) {
        FMaxDensityPrecision = ReadFloat("ANALYSIS", "maxDensityPrecision", true);
        if (!(FMaxDensityPrecision > 0.0 && FMaxDensityPrecision <= 100.0))
            throw EConvertError(QStringLiteral("Configuração inválida em \"%1\": %2 deve ser um número acima de 0 "
                                               "e até 100")
                                    .arg(FFileName, Quoted("ANALYSIS", "maxDensityPrecision",
                                                           Read("ANALYSIS", "maxDensityPrecision"))));
    }
    // The two metrics are read without normalising: they must be written with the configured mark.
    FPixelToMM = ReadFloat("METRICS", "pixelToMM", false);
    FPixelToPaq = ReadFloat("METRICS", "pixelToPaq", false);
    FCaptureType = Read("CAPTURE", "TYPE");
}

int TBIniSettings::GetBrightness() const
{
    return static_cast<int>(ReadInt("VIDEO", "Brightness", false, INT32_MIN, INT32_MAX));
}
int TBIniSettings::GetContrast() const
{
    return static_cast<int>(ReadInt("VIDEO", "Contrast", false, INT32_MIN, INT32_MAX));
}
QString TBIniSettings::GetGain() const { return Read("VIDEO", "Gain"); }
QString TBIniSettings::GetDoctorName() const { return Read("DOCTOR", "NAME"); }
QString TBIniSettings::GetDoctorCRM() const { return Read("DOCTOR", "CRM"); }
QString TBIniSettings::GetClinicName() const { return Read("CLINIC_DATA", "NAME"); }
QString TBIniSettings::GetClinicAddress() const { return Read("CLINIC_DATA", "ADDRESS"); }
QString TBIniSettings::GetClinicPhone() const { return Read("CLINIC_DATA", "PHONE"); }
QString TBIniSettings::GetComPort() const { return Read("HARDWARE", "comPort"); }
QString TBIniSettings::GetSupportPhone() const
{
    // Optional: files written before the key existed have no number to give.
    const QString phone = Read("SYSTEM", "supportPhone");
    return phone == kMissing ? QString() : phone;
}
QString TBIniSettings::GetReportFolder() const
{
    const QString folder = Read("REPORT", "pdfFolder");
    return folder == kMissing ? QString() : folder;
}
QString TBIniSettings::GetImagesPath() const
{
    const QString path = Read("DATABASE", "imagesPath").trimmed();
    return path == kMissing ? QString() : path;
}
int TBIniSettings::GetMainCamChannel() const
{
    return static_cast<int>(ReadInt("CAMERA", "mainCamChannel", false, INT32_MIN, INT32_MAX));
}
int TBIniSettings::GetAuxCamChannel() const
{
    return static_cast<int>(ReadInt("CAMERA", "auxCamChannel", false, INT32_MIN, INT32_MAX));
}

namespace {

// The reason a value of a DICOM node's section ([PACS], [WORKLIST]) cannot be used, or an empty text. The
// sections share their key names, so one set of rules serves both.
QString DicomNodeProblem(const char* key, const QString& text)
{
    const QString k = QLatin1String(key);
    // An AE title: 1 to 16 characters of DICOM's default repertoire (printable ASCII) without the backslash.
    const auto aeTitle = [&] {
        return !text.trimmed().isEmpty() && text.size() <= 16 && !text.contains(QLatin1Char('\\')) &&
               std::all_of(text.cbegin(), text.cend(),
                           [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
    };
    if (k == QLatin1String("host")) { // empty: none configured
        // A host name or an IPv4 or IPv6 address: letters, digits, ".", "-", "_" and ":", nothing else.
        static const QRegularExpression address(QStringLiteral("^[A-Za-z0-9._:-]{1,253}$"));
        return text.isEmpty() || address.match(text).hasMatch()
                   ? QString()
                   : QStringLiteral("deve ser vazio, um nome de computador ou um endereço IP (sem espaços)");
    }
    if (k == QLatin1String("port") || k == QLatin1String("timeout")) {
        const int max = k == QLatin1String("port") ? 65535 : 3600;
        bool number = false;
        const int value = text.trimmed().toInt(&number);
        return number && value >= 1 && value <= max ? QString()
                                                    : QStringLiteral("deve ser um número inteiro de 1 a %1").arg(max);
    }
    if (k == QLatin1String("calledAE") || k == QLatin1String("callingAE"))
        return aeTitle() ? QString()
                         : QStringLiteral("deve ter de 1 a 16 caracteres ASCII visíveis ou espaços, sem \"\\\"");
    if (k == QLatin1String("stationAE")) // empty: the station is the calling AE title
        return text.isEmpty() || aeTitle() ? QString()
                                           : QStringLiteral("deve ser vazio ou ter de 1 a 16 caracteres ASCII visíveis "
                                                            "ou espaços, sem \"\\\"");
    if (k == QLatin1String("modality")) {
        // A DICOM code string: what the worklist compares the scheduled modality with.
        static const QRegularExpression code(QStringLiteral("^[A-Z0-9_ ]{1,16}$"));
        return code.match(text).hasMatch() && !text.trimmed().isEmpty()
                   ? QString()
                   : QStringLiteral("deve ter de 1 a 16 letras maiúsculas, dígitos, \"_\" ou espaços (como OP)");
    }
    if (k == QLatin1String("uidRoot")) {
        static const QRegularExpression uid(QStringLiteral("^(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*))*$"));
        const bool usable = text.isEmpty() || (text.size() <= 26 && uid.match(text).hasMatch());
        return usable ? QString()
                      : QStringLiteral("deve ser vazio ou uma raiz de UID (números separados por pontos, sem zeros "
                                       "à esquerda, até 26 caracteres)");
    }
    return BreaksLine(text) ? QStringLiteral("não pode ter quebras de linha") : QString();
}

} // namespace

QString TBIniSettings::DicomValueProblem(const char* key, const QString& text) { return DicomNodeProblem(key, text); }

QString TBIniSettings::ReadDicomKey(const char* section, const char* key, const QString& fallback) const
{
    const QString text = Read(section, key);
    const QString value = text == kMissing ? fallback : text.trimmed();
    if (const QString problem = DicomNodeProblem(key, value); !problem.isEmpty())
        throw EPolycyteError(QStringLiteral("Configuração inválida em \"%1\": %2 %3")
                                 .arg(FFileName, Quoted(section, key, value), problem));
    return value;
}

void TBIniSettings::WriteDicomSection(const char* section, const QList<std::pair<const char*, QString>>& keys)
{
    // Every value is checked before the first is written, so a refused one leaves the section as it was.
    for (const auto& [key, text] : keys) {
        if (const QString problem = DicomNodeProblem(key, text); !problem.isEmpty())
            throw EPolycyteError(QStringLiteral("O valor de %1 %2").arg(Quoted(section, key, text), problem));
    }
    for (const auto& [key, text] : keys)
        Write(section, key, text);
}

TPacsSettings TBIniSettings::GetPacs() const
{
    TPacsSettings pacs;
    const auto read = [&](const char* key, const QString& fallback) { return ReadDicomKey("PACS", key, fallback); };
    pacs.host = read("host", pacs.host);
    pacs.port = read("port", QString::number(pacs.port)).toInt();
    pacs.calledAE = read("calledAE", pacs.calledAE);
    pacs.callingAE = read("callingAE", pacs.callingAE);
    pacs.timeout = read("timeout", QString::number(pacs.timeout)).toInt();
    pacs.uidRoot = read("uidRoot", pacs.uidRoot);
    return pacs;
}

void TBIniSettings::SetPacs(const TPacsSettings& value)
{
    WriteDicomSection("PACS", {{"host", value.host.trimmed()},
                               {"port", QString::number(value.port)},
                               {"calledAE", value.calledAE.trimmed()},
                               {"callingAE", value.callingAE.trimmed()},
                               {"timeout", QString::number(value.timeout)},
                               {"uidRoot", value.uidRoot.trimmed()}});
}

TWorklistSettings TBIniSettings::GetWorklist() const
{
    TWorklistSettings worklist;
    const auto read = [&](const char* key, const QString& fallback) { return ReadDicomKey("WORKLIST", key, fallback); };
    worklist.host = read("host", worklist.host);
    worklist.port = read("port", QString::number(worklist.port)).toInt();
    worklist.calledAE = read("calledAE", worklist.calledAE);
    worklist.callingAE = read("callingAE", worklist.callingAE);
    worklist.timeout = read("timeout", QString::number(worklist.timeout)).toInt();
    worklist.modality = read("modality", worklist.modality);
    worklist.stationAE = read("stationAE", worklist.stationAE);
    return worklist;
}

void TBIniSettings::SetWorklist(const TWorklistSettings& value)
{
    // The modality is a code: kept as written (trailing blanks aside), never upper-cased behind the operator.
    WriteDicomSection("WORKLIST", {{"host", value.host.trimmed()},
                                   {"port", QString::number(value.port)},
                                   {"calledAE", value.calledAE.trimmed()},
                                   {"callingAE", value.callingAE.trimmed()},
                                   {"timeout", QString::number(value.timeout)},
                                   {"modality", value.modality.trimmed()},
                                   {"stationAE", value.stationAE.trimmed()}});
}

TDatabaseConnection TBIniSettings::ReadDatabaseConnection(const QString& fileName)
{
    const auto read = [&](const char* key) {
        return ReadValue(fileName, QStringLiteral("Str"), QStringLiteral("DATABASE"), QLatin1String(key));
    };
    TDatabaseConnection connection;
    const std::pair<const char*, QString*> required[] = {
        {"host", &connection.host}, {"user", &connection.user}, {"password", &connection.password}};
    for (const auto& [key, value] : required) {
        *value = read(key);
        if (*value == kMissing)
            throw EPolycyteError(
                QStringLiteral("Configuração ausente em \"%1\": [DATABASE] %2").arg(fileName, QLatin1String(key)));
    }
    connection.path = read("path");
    if (connection.path == kMissing)
        connection.path.clear();
    return connection;
}

void TBIniSettings::SetBrightness(int value) { Write("VIDEO", "Brightness", QString::number(value)); }
void TBIniSettings::SetContrast(int value) { Write("VIDEO", "Contrast", QString::number(value)); }
void TBIniSettings::SetGain(const QString& value) { Write("VIDEO", "Gain", value); }
void TBIniSettings::SetDoctorName(const QString& value) { Write("DOCTOR", "NAME", value); }
void TBIniSettings::SetDoctorCRM(const QString& value) { Write("DOCTOR", "CRM", value); }
void TBIniSettings::SetClinicName(const QString& value) { Write("CLINIC_DATA", "NAME", value); }
void TBIniSettings::SetClinicAddress(const QString& value) { Write("CLINIC_DATA", "ADDRESS", value); }
void TBIniSettings::SetClinicPhone(const QString& value) { Write("CLINIC_DATA", "PHONE", value); }
void TBIniSettings::SetReportFolder(const QString& value) { Write("REPORT", "pdfFolder", value); }

void TBIniSettings::SetNCAverage(double value)
{
    Write("AUTOCAPTURE", "average", FileNumber("0.00", value));
    FNCAverage = ReadFloat("AUTOCAPTURE", "average", true);
}

void TBIniSettings::SetNCStdDev(double value)
{
    Write("AUTOCAPTURE", "sd", FileNumber("0.00", value));
    FNCStdDev = ReadFloat("AUTOCAPTURE", "sd", true);
}

void TBIniSettings::SetTolerance(double value)
{
    Write("AUTOCAPTURE", "tolerance", FileNumber("0.00", value));
    FTolerance = ReadFloat("AUTOCAPTURE", "tolerance", true);
}

void TBIniSettings::SetIdleMinutes(int value)
{
    if (value < 1 || value > 480)
        throw EPolycyteError(QStringLiteral("O valor de [SECURITY] idleMinutes deve ser um número inteiro de 1 a 480, "
                                            "não %1")
                                 .arg(value));
    Write("SECURITY", "idleMinutes", QString::number(value));
    FIdleMinutes = static_cast<int>(ReadInt("SECURITY", "idleMinutes", false, 1, 480));
}

void TBIniSettings::SetMaxFrames(std::uint16_t value)
{
    Write("CAPTURE", "maxFrames", QString::number(value));
    FMaxFrames = static_cast<std::uint16_t>(ReadInt("CAPTURE", "maxFrames", true, 0, UINT16_MAX));
}

void TBIniSettings::SetMainCamChannel(std::uint8_t value) { Write("CAMERA", "mainCamChannel", QString::number(value)); }
void TBIniSettings::SetAuxCamChannel(std::uint8_t value) { Write("CAMERA", "auxCamChannel", QString::number(value)); }

void TBIniSettings::SetPixelToMM(double value) { Write("METRICS", "pixelToMM", FileNumber("0.000000", value)); }
