// The names of the menu items: the keys by which windows and the application
// object bind their handlers (MainMenuBar::bindWindowHandler, bindAppHandler).
// Every binding names one of these constants, so a misspelt command does not
// compile, and the bar refuses a name that its table does not hold.  A few
// names keep the spelling of the menu definition the program grew from
// ("FileSetIQFileDIrectory"); the constants are spelled right.
#pragma once

namespace MenuCommand {
inline constexpr char FileOpenIQFile[] = "FileOpenIQFile";
inline constexpr char FileSetIQFileDirectory[] = "FileSetIQFileDIrectory";
inline constexpr char FileMonitorIQFileDirectory[] = "FileMonitorIQFileDirectory";
inline constexpr char FileNetworkInterface[] = "FileNetworkInterface";
inline constexpr char FileSDRInterface[] = "FileSDRInterface";
inline constexpr char EditSeparator10[] = "EditSeparator10";
inline constexpr char FileOpenAudioFile[] = "FileOpenAudioFile";
inline constexpr char EditAudioInputDecoding[] = "EditAudioInputDecoding";
inline constexpr char EditSeparator11[] = "EditSeparator11";
inline constexpr char FileSaveDecodes[] = "FileSaveDecodes";
inline constexpr char FileSaveTabDelimited[] = "FileSaveTabDelimited";
inline constexpr char FileExportToRnaReuRwwFile[] = "FileExporttoRNAREURWWFile";
inline constexpr char FileLoadDecodes[] = "FileLoadDecodes";
inline constexpr char FileStationMap[] = "FileStationMap";
inline constexpr char FileStationsOnAFrequency[] = "FileStationsOnAFrequency";
inline constexpr char EditSeparator12[] = "EditSeparator12";
inline constexpr char FileCountDecodesInDirectory[] = "FileCountDecodesInDirectory";
inline constexpr char FileCorrelateFromDecodes[] = "FileCorrelateFromDecodes";
inline constexpr char FileClose[] = "FileClose";
inline constexpr char FileQuit[] = "FileQuit";
inline constexpr char EditUndo[] = "EditUndo";
inline constexpr char EditSeparator1[] = "EditSeparator1";
inline constexpr char EditCut[] = "EditCut";
inline constexpr char EditCopy[] = "EditCopy";
inline constexpr char EditPaste[] = "EditPaste";
inline constexpr char EditClear[] = "EditClear";
inline constexpr char EditZoomIn[] = "EditZoomIn";
inline constexpr char EditZoomOut[] = "EditZoomOut";
inline constexpr char EditSeparator2[] = "EditSeparator2";
inline constexpr char EditSelectAll[] = "EditSelectAll";
inline constexpr char EditStopProcessingFile[] = "EditStopProcessingFile";
inline constexpr char EditStopProcessingAllFiles[] = "EditStopProcesingAllFiles";
inline constexpr char EditCopyFormattedText[] = "EditCopyFormattedText";
inline constexpr char EditRnaReuRwwToClipboard[] = "RNAREURWWClipboardEdit";
inline constexpr char EditPreferences[] = "EditPreferences";
inline constexpr char EditCreateGraph[] = "EditCreateGraph";
inline constexpr char EditUnidWindow[] = "EditUNIDWIndow";
inline constexpr char EditStationsToIgnore[] = "EditStationsToIgnore";
inline constexpr char EditAboutMerivaneDGPS[] = "EditAboutMerivaneDGPS";
inline constexpr char UntitledSeparator[] = "UntitledSeparator";
inline constexpr char EditClearCounts[] = "EditClearCounts";
inline constexpr char EditDeleteTimestamps[] = "EditDeleteTimestamps";
inline constexpr char HelpShowHelp[] = "HelpShowHelp";
} // namespace MenuCommand
