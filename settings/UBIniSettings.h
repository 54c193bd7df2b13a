// The settings file polycyte.ini beside the program: the only reader and writer of it.
#pragma once

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>

// Where and as whom the database is opened. An empty host opens the file with the embedded engine.
struct TDatabaseConnection {
    QString host;
    QString user;
    QString password;
    QString path; // database file on the host; empty means Database/Polycyte.FDB beside the program
    QString role; // the server role to connect with (never from the file); empty: none
};

// The hospital's archive (PACS) that receives the reports as DICOM objects: where it listens, the AE titles of
// both ends, how long to wait for it and the root of the UIDs the workstation makes.
struct TPacsSettings {
    QString host; // empty: no archive configured
    int port = 104;
    QString calledAE = QStringLiteral("PACS");
    QString callingAE = QStringLiteral("POLYCYTE");
    int timeout = 30; // seconds, for connecting and for each answer
    QString uidRoot;  // empty: the UID root of the DICOM library
};

// The hospital's modality worklist that hands the workstation its patients and orders: where it listens, the AE
// titles of both ends, how long to wait for it, and what the workstation asks for (the modality and the station
// the procedures are scheduled on).
struct TWorklistSettings {
    QString host; // empty: no worklist configured
    int port = 104;
    QString calledAE = QStringLiteral("WORKLIST");
    QString callingAE = QStringLiteral("POLYCYTE");
    int timeout = 30;                        // seconds, for connecting and for each answer
    QString modality = QStringLiteral("OP"); // a DICOM code string
    QString stationAE;                       // empty: the procedures scheduled on callingAE
    // The AE title the procedures are asked for.
    QString Station() const { return stationAE.isEmpty() ? callingAE : stationAE; }
};

class TBIniSettings {
public:
    // Reads the settings file beside the program (or the file given) and sets the process-wide decimal
    // separator. Throws EPolycyteError naming section, key and text when a value does not convert, and naming
    // the key when one is written more than once in the file (every read and write refuses such a file).
    TBIniSettings();
    explicit TBIniSettings(const QString& fileName);

    // One read of one key, opening and closing the file. Tag "Str" returns the text or "error" when the key
    // or file is missing; "Int" an integer as decimal text (default 1); "Bool" "True"/"False" (default true).
    static QString ReadValue(const QString& filePath, const QString& tag, const QString& section, const QString& key);
    // One write of one key, reaching the file at once and keeping its other keys and comments. Tag "Int"
    // writes the text as an integer, "Str" the text, "Bool" the boolean; any other tag writes nothing.
    // Throws EPolycyteError naming the key when the text holds a line break or another control character (it
    // would add lines to the file), and when the file cannot be written. The file is left owner-only.
    static void WriteValue(const QString& filePath, const QString& tag, bool boolValue, const QString& text,
                           const QString& key, const QString& section);

    // True when the text can be written as a value: it holds no line break or other control character, which
    // WriteValue refuses. Lets a window check every field before it writes any.
    static bool IsWritableText(const QString& text);

    // Why a value of a DICOM node's section ([PACS], [WORKLIST]: host, port, calledAE, callingAE, timeout, uidRoot,
    // modality, stationAE) cannot be used, to follow its name ("deve ser ..."); empty when it can. The one set of
    // rules of GetPacs, GetWorklist, SetPacs and SetWorklist, for a window to check what was typed.
    static QString DicomValueProblem(const char* key, const QString& text);

    // Makes a number written with either decimal mark readable under the current separator.
    static QString NormalizeDecimal(const QString& text);

    QString FileName() const { return FFileName; }

    int GetBrightness() const;
    int GetContrast() const;
    QString GetGain() const;
    QString GetDoctorName() const;
    QString GetDoctorCRM() const;
    QString GetClinicName() const;
    QString GetClinicAddress() const;
    QString GetClinicPhone() const;
    QString GetComPort() const;
    // The maker's support telephone number (SYSTEM/supportPhone) for the operator's messages; empty when the
    // file has none.
    QString GetSupportPhone() const;
    // The folder the operator last wrote a report's PDF into (REPORT/pdfFolder); empty when none yet.
    QString GetReportFolder() const;
    int GetMainCamChannel() const;
    int GetAuxCamChannel() const;
    QString GetCaptureType() const { return FCaptureType; }
    double GetNCAverage() const { return FNCAverage; }
    double GetNCStdDev() const { return FNCStdDev; }
    double GetTolerance() const { return FTolerance; }
    // The square of the cached standard deviation.
    double GetNCVariance() const { return FNCStdDev * FNCStdDev; }
    std::uint16_t GetMaxFrames() const { return FMaxFrames; }
    std::int32_t GetFIRLen() const { return FFIRLen; }
    std::int32_t GetMinBlack() const { return FMinBlack; }
    double GetAlpha0() const { return FAlpha0; }
    double GetBeta0() const { return FBeta0; }
    double GetLargMin() const { return FLargMin; }
    double GetPerc() const { return FPerc; }
    // The cells' outline in the drawing: colour "R,G,B" (each 0 to 255) and width in pixels (1 to 5), read
    // with the rest; a file without the keys gets the factory look, 64,64,64 and 1.
    std::array<int, 3> GetOutlineColour() const { return FOutlineColour; }
    int GetOutlineWidth() const { return FOutlineWidth; }
    // The guard of a measurement: the fewest counted cells (1 to 65535) and the widest 95 % precision of the
    // density, percent (above 0, at most 100), before the results warn; without the keys, 100 and 5.0.
    int GetMinCountedCells() const { return FMinCountedCells; }
    double GetMaxDensityPrecision() const { return FMaxDensityPrecision; }
    // How many of the sharpest frames "Analisar as melhores" analyses (1 to 300); without the key, 3.
    int GetBestFrames() const { return FBestFrames; }
    // [SECURITY]: whether everyone logs in (a file without the key: yes) and after how many minutes without use
    // (1 to 480; without the key, 10) the session locks.
    bool GetLoginRequired() const { return FLoginRequired; }
    // [ANALYSIS] tracedFigures: 1 (or no key) prints the figures of the cells traced along their borders under the
    // report's figures; 0 leaves them off the paper (the results page always shows them).
    bool GetTracedFigures() const { return FTracedFigures; }
    int GetIdleMinutes() const { return FIdleMinutes; }
    double GetPixelToMM() const { return FPixelToMM; }
    double GetPixelToPaq() const { return FPixelToPaq; }
    QString GetDecimalSeparator() const { return FDecimalSeparator; }
    // The [PACS] section, read at each call; a missing key takes its value in TPacsSettings. Throws
    // EPolycyteError naming the key when a port is not 1..65535, a timeout not 1..3600 s, an AE title empty,
    // longer than 16 characters or with a backslash, or the UID root not digits and dots (at most 26 characters).
    TPacsSettings GetPacs() const;
    // The [WORKLIST] section, read at each call and checked like [PACS]; besides, the modality must be 1 to 16
    // capitals, digits, "_" or spaces, and the station's AE title empty or an AE title.
    TWorklistSettings GetWorklist() const;
    // Read from the file at each call, like every setting that is not cached.
    TDatabaseConnection GetDatabaseConnection() const { return ReadDatabaseConnection(FFileName); }
    // The [DATABASE] keys of a settings file, without loading the rest of it (for the tools and tests).
    // Throws EPolycyteError naming a missing host, user or password key.
    static TDatabaseConnection ReadDatabaseConnection(const QString& fileName);
    // The root of the examination pictures shared by several workstations ([DATABASE] imagesPath); empty
    // when the file has none, which keeps the pictures beside the program.
    QString GetImagesPath() const;

    void SetBrightness(int value);
    void SetContrast(int value);
    void SetGain(const QString& value);
    void SetDoctorName(const QString& value);
    void SetDoctorCRM(const QString& value);
    void SetClinicName(const QString& value);
    void SetClinicAddress(const QString& value);
    void SetClinicPhone(const QString& value);
    void SetReportFolder(const QString& value);
    // Writes the whole [PACS] section; refuses (EPolycyteError) what GetPacs would refuse to read back.
    void SetPacs(const TPacsSettings& value);
    // Writes the whole [WORKLIST] section; refuses (EPolycyteError) what GetWorklist would refuse to read back.
    void SetWorklist(const TWorklistSettings& value);
    // Written with two decimals; the cached value is then read back from the file.
    void SetNCAverage(double value);
    void SetNCStdDev(double value);
    void SetTolerance(double value);
    void SetMaxFrames(std::uint16_t value);
    // Minutes without use before the session locks (1 to 480); the cached value is then read back from the file.
    // Throws EPolycyteError for a value outside the range.
    void SetIdleMinutes(int value);
    void SetMainCamChannel(std::uint8_t value);
    void SetAuxCamChannel(std::uint8_t value);
    // Written with six decimals; measurements keep the value loaded at start-up until the next start.
    void SetPixelToMM(double value);

private:
    void Load();
    QString Read(const char* section, const char* key) const;
    // True when the file has the key in the section (whatever its value).
    bool HasKey(const char* section, const char* key) const;
    // "falta a chave [section] key (expected)", for a number read from a key the file lacks.
    QString MissingKeyText(const char* section, const char* key, const QString& expected) const;
    void Write(const char* section, const char* key, const QString& text);
    // A number as this file writes it: with its own decimal mark, whichever file set the process's last.
    QString FileNumber(const char* pattern, double value) const;
    // One key of a DICOM node's section, trimmed, the fallback when missing; throws naming the key when the
    // value cannot be used.
    QString ReadDicomKey(const char* section, const char* key, const QString& fallback) const;
    // Writes the keys of a DICOM node's section after checking them all; nothing is written when one is refused.
    void WriteDicomSection(const char* section, const QList<std::pair<const char*, QString>>& keys);
    double ReadFloat(const char* section, const char* key, bool normalize) const;
    std::array<int, 3> ReadColour(const char* section, const char* key) const;
    std::int64_t ReadInt(const char* section, const char* key, bool normalize, std::int64_t min,
                         std::int64_t max) const;

    QString FFileName;
    QString FDecimalSeparator;
    QString FCaptureType;
    double FNCAverage = 0;
    double FNCStdDev = 0;
    double FTolerance = 0;
    double FPixelToMM = 0;
    double FPixelToPaq = 0;
    std::uint16_t FMaxFrames = 0;
    std::int32_t FFIRLen = 0;
    std::int32_t FMinBlack = 0;
    double FAlpha0 = 0;
    double FBeta0 = 0;
    double FLargMin = 0;
    double FPerc = 0;
    std::array<int, 3> FOutlineColour{64, 64, 64};
    int FOutlineWidth = 1;
    int FMinCountedCells = 100;
    double FMaxDensityPrecision = 5.0;
    int FBestFrames = 3;
    bool FLoginRequired = true;
    bool FTracedFigures = true;
    int FIdleMinutes = 10;
};

// The one settings object of the workstation, created by the main window at start-up.
extern std::unique_ptr<TBIniSettings> IniSettings;

// The settings file beside the program.
QString DefaultSettingsFile();
