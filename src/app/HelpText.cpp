/*
 * Holds the built-in user manual as one constant text and turns it into a QString when asked. It
 * also offers a check that tells the manual's indented lines apart from its flowing paragraphs.
 */
#include "app/HelpText.h"

#include "app/Version.h"

// The manual is kept as one raw string so that it reads here as it reads on
// screen; only its title line is joined on, for the build's version.  Menu
// captions and shortcuts are those of the Linux menu bar.
namespace {
// Adjacent literals are joined at compile time: a newline, the title with the build's version
// text, then the raw literal. Because the raw part opens with a line break, the title stands on
// its own line, followed by a blank line. Inside R"MANUAL(...)MANUAL" no escapes are processed,
// and the MANUAL delimiter lets the text hold quotes and brackets freely. The text ends with a
// line break just before the closing delimiter.
const char kManual[] = "\nMerivane DGPS " MDGPS_VERSION_TEXT R"MANUAL(

Thank you for trying Merivane DGPS. This is a beta version. If something does not work as you expect, please report it, and describe the steps that make the problem happen again: which file or receiver you used, what you chose in the menus, and what you saw. A problem that can be reproduced can be fixed.


WHAT THE PROGRAM DOES

Merivane DGPS decodes the DGPS beacon stations of the whole 283 to 325 kHz band at once. It works on I/Q recordings of the band made by several receiver programs (SpectraVue, SdrDx, Perseus, ELAD, SDR-Radio, Studio1, SDR# and KiwiSDR recordings are read), on WAVE audio recordings of a receiver in USB, and on live sound input from a receiver. Live sound input is experimental; decoding recordings is the main use of the program.

For every channel of the band the program runs many MSK demodulators and RTCM decoders in parallel, at 100 and at 200 baud. Every message that passes the checks is counted for the station that sent it and logged with its time, so you can see not only which stations you heard but when you heard them.


DECODING I/Q RECORDINGS

Record the band with your receiver program. A band 50 kHz wide, from 280 to 330 kHz, is recommended: it holds every beacon channel. Wider bands work too, but they take longer to decode.

Choose "Open I/Q File..." in the File menu (Ctrl+O) and pick a recording. Decoding starts at once and uses every processor core of the computer. You may pick several recordings in the dialog: they are queued in the order of their start times and decoded one after the other. Recordings chosen while a file is being decoded are added to the end of the queue.

While a file is decoded, the main window shows a progress bar, the time of the signal being decoded and how many seconds of the file have been done. "Stop Processing File" in the Edit menu (Ctrl+.) stops the current file; the next queued file then starts. "Stop Procesing All Files" stops the current file and empties the queue.

The station summary in the main window lists every station that has been decoded at least as often as "Minimum Counts To Display" in the preferences. Its columns are:

  Count    the number of messages decoded from the station
  ID       the station ID
  RefID1   reference station ID 1
  RefID2   reference station ID 2
  kHz      the frequency in kHz
  Baud     the bit rate, 100 or 200
  City     the location of the station
  Country  the country of the station
  Lat      the latitude of the station
  Lon      the longitude of the station
  km       the distance from you to the station in kilometres
  Deg      the bearing from you to the station in degrees
  Last     the date and time the station was last heard

Distance and bearing are measured from your own position, so set your latitude and longitude in the preferences first (see PREFERENCES below).

Click a column heading to sort the list by that column; click it again to reverse the order.

Click a row to see a tooltip with the first and the last time that station was decoded. Double-click a row to open a window with all the logging times of that station. The times in that window can be copied with "Copy Formatted Text" (Ctrl+T), and a single time can be deleted with "Delete Timestamp" (Ctrl+M).

"Delete Timestamps" in the Edit menu (Ctrl+M) removes all the logging times of the station selected in the main window. Be careful while a file is being decoded: the list is sorted again every second, so the selected row can move to another station between your click and your command.

"Clear All Counts" (Ctrl+L) sets every count back to zero and forgets all logging times. "Copy Formatted Text" (Ctrl+T) in the main window copies the text of the station summary to the clipboard.

To keep your results, choose "Save Decodes..." (Ctrl+S). A decode file holds the counts and every logging time. "Load Decodes..." (Ctrl+E) loads a saved decode file again, so you can look at it later or add the decodes of further recordings to it. "Save Tab Delimited..." writes the station summary as a text file with tab-separated columns, for a spreadsheet.

"Graphing Window" (Ctrl+G) draws the decodes over time. Each station gets one bar along the time axis with a mark for every decode, and its total count at the right. Above the bars, a band across the top shows daylight at your own position in yellow, and red bars in it show the number of messages decoded per minute. Each decode's mark is yellow when it was day and blue when it was night at the station's position at the time of the decode, so you can see which stations came in by night-time sky wave. The graph is not updated while a file is being decoded; open it again when the file is done.


DECODING AN AUDIO RECORDING

"Open Audio File..." in the File menu (Ctrl+D) decodes a WAVE recording of a receiver's audio. The recording must be 44.1 kHz, 16 bits, mono, made with the receiver in USB.

After you pick the file, the program asks for the start minute and second of the recording. They are needed for the Z-count check, which compares the time in each message with the time it was received. If you do not know the start time, set a very large Max zCount Error in the preferences: that turns the check off in effect (and lets more false decodes through). Then enter the frequency to which the receiver was tuned and the audio bandwidth, both in kHz. Every beacon channel that fits within the audio bandwidth above the tuned frequency is decoded.


DECODING LIVE SOUND INPUT

"Audio Input Decoding" in the File menu (Ctrl+N) opens the "Audio Input Configuration" window, which decodes the audio of a receiver connected to a sound input of the computer. This is experimental.

Choose the sound input under "Audio source:", enter the frequency to which the receiver is tuned ("Tuned Frequency:") and the audio bandwidth ("Bandwidth:"), both in kHz, set the receiver to USB and press Start. Every channel within the audio bandwidth (up to about 7 kHz) is decoded, at 100 and at 200 baud, and the decoded stations appear in the main window like those of a recording. Check "0.5 kHz Steps" to include the channels half a kHz off the whole-kHz grid. "Volume:" shows the input level, and "AUDIO OVERRUN" appears when the computer does not keep up with the sound. Stop ends the decoding; closing the window stops it too.

Tune the receiver about 0.5 kHz below the first channel you are interested in, so that channel does not sit at the very edge of the audio. If decodes stop appearing, press Stop and then Start again.

If the receiver is controlled by the SdrDx program, check "Use SrdDx" and enter the UDP port on which SdrDx sends its messages. The window then takes the tuned frequency and the bandwidth from SdrDx, and when decoding is running it starts again with the new channels one second after the last change of tuning.


DECODING A LIVE RECEIVER (SDR INTERFACE)

"SDR Interface" in the File menu connects to a receiver that speaks ASCP over the network, and decodes the band live: the RFSpace SDR-14, SDR-IQ, SDR-IP and NetSDR, and the AFEDRI-SDR and AFE822x-SDR receivers. The SDR-IP, the NetSDR and the network AFEDRI models are reached directly. The USB models (SDR-14, SDR-IQ and the USB AFEDRI models) need a server program running on the computer they are plugged into, which makes them reachable over the network.

Enter the receiver's IP address and port and press Connect. When the receiver answers, choose the sample rate. Set the RF gain and IF gain: usual RF gain values are 0, -10, -20 and -30 dB, and usual IF gain values are 0, 6, 12, 18 and 24. The AFEDRI receivers take an RF gain from 0 to 127 instead. Then press Run. The decoded stations appear in the main window, and the window shows the spectrum and the signal level. Stop ends reception.

While the "Watchdog" box is ticked, the program checks every 30 seconds that the spectrum is still changing, and restarts the link to the receiver when it is not, again and again until the receiver is back. Restart runs the same sequence by hand: stop, disconnect, connect, choose the first sample rate, run. Pressing Connect, Disconnect, Run, Stop or Connect SDRPlay during the sequence ends it. When the receiver's link is lost during a run with Watchdog unticked, the run ends and the window says why and when. With Watchdog ticked, a run whose receiver is away longer than a restart waits for the next check: the window says since when, recordings can be decoded meanwhile, and the run starts again once the receiver is back. Stop ends a run but not the watchdog: while the box is ticked and nothing runs, the next check starts the run that Run would start, and the window says so. To end logging, untick Watchdog.

Closing the window does not end a run: reception, the watchdog and the saving of the decodes go on, and the window shows the run (or why and when it ended) when you open it again. To end logging, open the window and end the run as above; File, Quit ends it too. While the window is open, or a run goes on, the decodes are saved every 6 seconds when auto-save is set up (see Auto Save Decodes under PREFERENCES); they are saved again whenever a run ends, however it ends, and once more at Quit.

"Connect SDRPlay" uses an SDRplay receiver instead; Run and Stop then work as above, and "ReInit" and "Set AGC" set its gains. Connect goes back to a network receiver: Run is offered again once the receiver has answered with its sample rates. This version has no SDRplay driver: the device it finds is a simulated one, "SDRplay (simulated)", which produces a synthetic band with the first stations of the station list, so that this part of the window can be tried.


RELAYING SDRDX (NETWORK INTERFACE)

"Network Interface" in the File menu places Merivane DGPS between the SdrDx program and the network receiver SdrDx controls, so that both can use the receiver at once. Point SdrDx at this program as if it were the receiver, enter the real receiver's address and port, and press Start: the window asks SdrDx for the receiver's centre frequency and sample rate, passes SdrDx's control connection through to the receiver, sends every I/Q datagram of the receiver on to SdrDx, and decodes the band one second at a time. When the decoder cannot keep up, the oldest seconds are dropped and "Dropped: N s" tells how many seconds were lost. Stop ends the relay, also while it still waits for SdrDx's answer; when SdrDx does not answer on its IPC port (not started yet, or another port), the relay stops at once and the SdrDx line says why. When SdrDx retunes, it connects to the relay anew and the SdrDx line shows it disconnected until then. Closing the window does not end the relay: it goes on until you press Stop in the window opened again, or quit; when the receiver or SdrDx goes away the relay stops, and its line says why and when. While it relays, the decodes are saved every 6 seconds when auto-save is set up, and again when it stops.


STATION MAP

"Station Map" in the File menu (Ctrl+P) shows a map of the world's coasts and country borders, with the US states, and the stations you have received. Stations appear on the map as they are decoded, live or from a recording. Only the stations heard most recently are shown (they stay while you zoom or move the map, until newly heard ones take their place), unless "Show all received stations in map" is checked in the preferences; "Show counts in map" adds each station's count to its label.

"Zoom In" (Ctrl++) and "Zoom Out" (Ctrl+-) in the Edit menu change the scale. Drag the map with the mouse to move it. Resize the window to see more of the map; its size, zoom and centre are remembered.


UNIDENTIFIED STATIONS

"UNID WIndow" in the Edit menu (Ctrl+U) lists the stations that were decoded but match no known combination of station ID, frequency and baud rate in the station list: new stations, changed IDs, or stations missing from the list.

Unidentified stations are only collected while all message types are decoded, so turn off "Just message types 6 and 9" in the preferences to use this window.


STATIONS TO IGNORE

Some false decodes come back again and again for the same stations. "Stations To Ignore" in the Edit menu opens a window with a text area where you can list them: one city, or part of a city's name, per line. A station whose city contains one of the lines is ignored; letter case does not matter. To stop ignoring a station, erase its line; an erased line is dropped at the next run. Changes in this list take effect from the next start of the program.


WATCHING THE I/Q FOLDER

The program can decode recordings as your receiver program writes them. Choose the folder your receiver program records into with "Set I/Q File DIrectory..." in the File menu. Then choose "Monitor I/Q File Directory": the program asks for the decode file to save the results to, and the menu item shows a tick while the folder is watched.

Recordings already in the folder when watching starts are ignored. Each new recording is decoded once it has stopped growing for the "File wait time" set in the preferences, so a recording still being written is not decoded too early.

If the folder is on a network volume, be aware that the operating system may hold stale information about files on it for about a minute: a file can seem to have stopped growing while it is still being written. Use a generous wait time. The wait time plus the decoding time must be shorter than the length of one recording, or the queue will grow without end.


PREFERENCES

"Preferences" in the Edit menu opens the preferences window. Its values are stored when you close the window, and take effect then; they are saved to disk when the program quits.

Latitude and Longitude: your position in decimal degrees. North and east are positive, south and west negative; for example 40.0 and -77.0 (the defaults). They are used for the distance and bearing of each station and for the daylight in the graphing window.

Max zCount Error: every message carries a Z-count, its time within the GPS hour. A message is only counted when its Z-count differs from the actual time by at most this many seconds (default 15). Smaller values reject more false messages, but also more true ones. The check needs the computer's clock to be right to the second, so keep the clock synchronised.

zCount Offset: the difference in seconds between GPS time and UTC, which the Z-count check makes up for (default 24).

Minimum Counts To Display: a station is listed in the main window, drawn on the map and shown in the graph only after this many decodes (default 1).

0.5 kHz Channels: also decode the channels half a kHz off the whole-kHz grid, which are used outside the USA. It nearly doubles the decoding time.

Check For Updates: when checked, the program asks once at each start whether a newer version exists.

Just message types 6 and 9: when checked (the default), only message types 6 and 9 are counted. Turning it off counts all message types: you get more decodes, but also more false ones, and the UNID window is filled.

Auto Save Decodes: saves the decodes automatically after each recording, every 6 seconds while a live input (the SDR Interface, the Network Interface or the sound input) runs, whenever one of their runs ends (the sound input's decoding too, also when its sound card goes away), and at Quit. To use it, turn it on, save the decodes once with "Save Decodes..." to choose the file, and then decode your recordings: after each one the file is saved again. Clearing the list with "Clear All Counts", or cancelling a save dialog, stops auto-saving until you save again.

Show all received stations in map, Show counts in map: see STATION MAP above.

Step Minus Limit, Step Plus Limit and Step Size (Hz): a transmitter that is off its channel frequency can be decoded better by searching around the channel. The program then runs demodulators at offsets from the minus limit to the plus limit, spaced by the step size. For example, -20, 20 and 10 decode each channel at -20, -10, 0, +10 and +20 Hz; this finds stations further off frequency but takes five times as long. The values 0, 0 and 1 (the defaults) switch stepping off.

File wait time (sec): how long a new recording in the watched folder must stop growing before it is decoded (see WATCHING THE I/Q FOLDER). Values below 3 seconds are raised to 3 at the next start.

Offset: a number of bytes to skip at the start of every I/Q recording, for recordings whose data begins with something that is not signal. It is not saved and is 0 at every start.


YOUR OWN STATION LIST

The program comes with a built-in list of DGPS stations. To use your own list instead, place a file named "dgps_station_list.txt" in the program's folder (the folder that holds the bin, lib and Resources folders). At the next start a message tells you that your list is used and how many stations were loaded from it. A sample file, "dgps_station_list_sample.txt", is in the Resources folder: copy it into the program's folder, rename it "dgps_station_list.txt" and change it to your needs.

The file holds one station per line, with nine fields separated by semicolons:

  station ID; reference ID 1; reference ID 2; frequency in kHz; baud rate; latitude; longitude; location; country

Latitude and longitude are in decimal degrees, north and east positive. For example:

  451;700;700;289.5;100;55.2833;14.7667;Hammerodde;Kingdom of Denmark


OTHER RECORDING FORMATS

If your receiver program writes a recording format that Merivane DGPS does not read, it can be added: please send a request together with a few sample files.
)MANUAL";
} // namespace

// Builds a new QString from the UTF-8 bytes of the manual each time it is called; nothing is
// cached between calls.
QString HelpText::manual() { return QString::fromUtf8(kManual); }

// Returns true only when the line begins with at least two spaces. The summary's column table rows
// such as "  kHz      the frequency in kHz" pass, as do the station file's field line and its
// example. Ordinary paragraphs, empty lines, and lines that start with a single space or a tab
// give false.
bool HelpText::isAlignedLine(const QString &line) { return line.startsWith(QLatin1String("  ")); }
