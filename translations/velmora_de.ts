<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AlsaTone</name>
    <message>
        <source>No tones: the sound device &quot;%1&quot; cannot be used (%2).</source>
        <translation>Keine Töne: Das Tongerät „%1“ kann nicht benutzt werden (%2).</translation>
    </message>
</context>
<context>
    <name>AtomicFile</name>
    <message>
        <source>%1: it is not a regular file</source>
        <translation>%1: keine reguläre Datei</translation>
    </message>
</context>
<context>
    <name>BootId</name>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>%1 holds no boot id</source>
        <translation>%1 enthält keine Boot-ID</translation>
    </message>
</context>
<context>
    <name>CliArguments</name>
    <message>
        <source>--package is given twice</source>
        <translation>--package ist zweimal angegeben</translation>
    </message>
    <message>
        <source>--package needs a folder</source>
        <translation>--package braucht einen Ordner</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unbekannte Option %1</translation>
    </message>
    <message>
        <source>list takes no devices: %1</source>
        <translation>list erwartet keine Geräte: %1</translation>
    </message>
    <message>
        <source>%1 belongs to update, not to list</source>
        <translation>%1 gehört zu update, nicht zu list</translation>
    </message>
    <message>
        <source>%1 is not a serial number (a decimal number as list shows it)</source>
        <translation>%1 ist keine Seriennummer (eine Dezimalzahl, wie list sie zeigt)</translation>
    </message>
    <message>
        <source>update takes either --all or serial numbers, not both</source>
        <translation>update erwartet entweder --all oder Seriennummern, nicht beides</translation>
    </message>
    <message>
        <source>--reinstall belongs to --all: named devices are programmed whatever they run</source>
        <translation>--reinstall gehört zu --all: Genannte Geräte werden unabhängig von ihrer jetzigen Firmware programmiert</translation>
    </message>
    <message>
        <source>--allow-older belongs to --all: named devices are programmed whatever they run</source>
        <translation>--allow-older gehört zu --all: Genannte Geräte werden unabhängig von ihrer jetzigen Firmware programmiert</translation>
    </message>
    <message>
        <source>unknown option %1; did you mean %2?</source>
        <translation>unbekannte Option %1; meinten Sie %2?</translation>
    </message>
    <message>
        <source>--exclude needs a serial number</source>
        <translation>--exclude braucht eine Seriennummer</translation>
    </message>
    <message>
        <source>--exclude %1: not a serial number (a decimal number as list shows it)</source>
        <translation>--exclude %1: keine Seriennummer (eine Dezimalzahl, wie list sie zeigt)</translation>
    </message>
    <message>
        <source>--device-timeout needs a number of seconds</source>
        <translation>--device-timeout braucht eine Anzahl Sekunden</translation>
    </message>
    <message>
        <source>--device-timeout %1: not a number of seconds from 1 to %2</source>
        <translation>--device-timeout %1: keine Anzahl Sekunden von 1 bis %2</translation>
    </message>
    <message>
        <source>--call-timeout needs a number of seconds</source>
        <translation>--call-timeout braucht eine Anzahl Sekunden</translation>
    </message>
    <message>
        <source>--call-timeout %1: not a number of seconds from 1 to %2</source>
        <translation>--call-timeout %1: keine Anzahl Sekunden von 1 bis %2</translation>
    </message>
    <message>
        <source>--serial needs a serial number</source>
        <translation>--serial braucht eine Seriennummer</translation>
    </message>
    <message>
        <source>--serial %1: not a serial number (a decimal number as list shows it)</source>
        <translation>--serial %1: keine Seriennummer (eine Dezimalzahl, wie list sie zeigt)</translation>
    </message>
    <message>
        <source>--limit needs a number of runs</source>
        <translation>--limit braucht eine Anzahl von Läufen</translation>
    </message>
    <message>
        <source>--limit %1: not a number of runs from 1 up</source>
        <translation>--limit %1: keine Anzahl von Läufen ab 1</translation>
    </message>
    <message>
        <source>history takes no devices: %1 (--serial SERIAL names one)</source>
        <translation>history erwartet keine Geräte: %1 (--serial SERIENNR nennt eines)</translation>
    </message>
    <message>
        <source>%1 belongs to update, not to history</source>
        <translation>%1 gehört zu update, nicht zu history</translation>
    </message>
    <message>
        <source>--package belongs to list and update, not to history</source>
        <translation>--package gehört zu list und update, nicht zu history</translation>
    </message>
    <message>
        <source>%1 belongs to history, not to %2</source>
        <translation>%1 gehört zu history, nicht zu %2</translation>
    </message>
    <message>
        <source>--output needs a file</source>
        <translation>--output braucht eine Datei</translation>
    </message>
    <message>
        <source>report needs merge</source>
        <translation>report braucht merge</translation>
    </message>
    <message>
        <source>unknown report command %1 (merge)</source>
        <translation>unbekannter report-Befehl %1 (merge)</translation>
    </message>
    <message>
        <source>report merge needs the reports or folders to merge</source>
        <translation>report merge braucht die Berichte oder Ordner, die zusammengeführt werden sollen</translation>
    </message>
    <message>
        <source>%1 belongs to %2, not to report merge</source>
        <translation>%1 gehört zu %2, nicht zu report merge</translation>
    </message>
    <message>
        <source>--package belongs to list and update, not to report merge</source>
        <translation>--package gehört zu list und update, nicht zu report merge</translation>
    </message>
    <message>
        <source>report merge writes JSON with --format json, not --json</source>
        <translation>report merge schreibt JSON mit --format json, nicht mit --json</translation>
    </message>
    <message>
        <source>%1 belongs to report merge, not to %2</source>
        <translation>%1 gehört zu report merge, nicht zu %2</translation>
    </message>
    <message>
        <source>update --resume takes no --all, serial numbers, --reinstall, --allow-older or --exclude: the run it resumes names the devices</source>
        <translation>update --resume nimmt kein --all, keine Seriennummern, kein --reinstall, --allow-older oder --exclude: Der fortgesetzte Lauf bestimmt die Geräte</translation>
    </message>
    <message>
        <source>update needs --all, --resume or the serial numbers of the devices</source>
        <translation>update braucht --all, --resume oder die Seriennummern der Geräte</translation>
    </message>
    <message>
        <source>Usage: velmora-firmware-cli [--package DIR] list [--json] [--call-timeout SECONDS]
       velmora-firmware-cli [--package DIR] update --all [--reinstall] [--allow-older]
                            [--exclude SERIAL]... [--dry-run] [--yes] [--json]
                            [--device-timeout SECONDS]
       velmora-firmware-cli [--package DIR] update SERIAL... [--exclude SERIAL]...
                            [--dry-run] [--yes] [--json] [--device-timeout SECONDS]
       velmora-firmware-cli [--package DIR] update --resume [--dry-run] [--yes] [--json]
                            [--device-timeout SECONDS]
       velmora-firmware-cli history [--serial SERIAL] [--limit N] [--json]
       velmora-firmware-cli report merge [--format csv|html|junit|json] [--output FILE]
                            [--latest] [--host-from-folder] PATH...
       velmora-firmware-cli --help | --version

Lists and updates the firmware of the Velmora CAN interface devices attached to this
computer from a firmware package folder: the current directory, or DIR.

Commands:
  list             every attached device as the wizard&apos;s device list shows it: name,
                   serial, card, channel, driver, firmware, new firmware, set folder
  update           programs the devices named by their serial numbers, or with --all
                   every device the package offers newer firmware, as the wizard&apos;s
                   &quot;Start Upgrade&quot; does, then restarts them; a second run finds
                   nothing to do and touches nothing
  history          the past runs from their saved reports, newest first: start time,
                   outcome, package, and each device with its name, serial, firmware
                   before and after and its result; a report that cannot be read is
                   listed as such
  report merge     many saved reports (files, or folders of them such as the fleet
                   playbook&apos;s report folder) as one table: a row per host, run and
                   device; a file that cannot be read is a row saying why. Exits 1
                   when any row failed

Options:
  --package DIR    the firmware package folder (default: the current directory)
  --all            update every device offered newer firmware; skip, without failing,
                   those already up to date, offered an older version or none, or
                   whose version cannot be read
  --reinstall      with --all: also the devices already up to date (or unreadable)
  --allow-older    with --all: also the devices offered an older version
  --exclude SERIAL leave the devices with this serial number out (may be repeated)
  --resume         update the devices that the newest interrupted run was writing or
                   had not reached, as far as they are attached, from that run&apos;s
                   package folder unless --package is given; exit 2 when there is
                   nothing to resume
  --dry-run        print what update would do, and touch nothing
  -y, --yes        update without asking; needed when standard input is no terminal
  --device-timeout SECONDS
                   give a device up when its flash library sends nothing for this
                   long (default: VELMORA_DEVICE_TIMEOUT, else 600); its state is
                   then unknown
  --call-timeout SECONDS
                   give any other flash library call (identification, matching,
                   restart) up when it sends nothing for this long (default:
                   VELMORA_CALL_TIMEOUT, else 30)
  --serial SERIAL  with history: only the runs of the device with this serial number
  --limit N        with history: at most the N newest runs
  --format FORMAT  with report merge: csv (default), html, junit or json
  --output FILE    with report merge: write the table to FILE instead of standard
                   output
  --latest         with report merge: only each device&apos;s newest run
  --host-from-folder
                   with report merge: name each report&apos;s host by the folder it is
                   in (the playbook&apos;s &lt;report_dir&gt;/&lt;host&gt;/)
  --json           print the list, the plan, the run&apos;s report, the history or the
                   error as JSON on standard output
  -h, --help       this text
  --version        the program&apos;s version

Progress goes to standard error. Exit codes: 0 every device updated, needs a power
cycle or was skipped (nothing to do included), 1 a device failed, did not take or was
not programmed, 2 usage error, no device matched, nothing to resume or the update
was not confirmed, 3 another run holds the lock.
</source>
        <translation>Aufruf: velmora-firmware-cli [--package ORDNER] list [--json] [--call-timeout SEKUNDEN]
        velmora-firmware-cli [--package ORDNER] update --all [--reinstall] [--allow-older]
                             [--exclude SERIENNR]... [--dry-run] [--yes] [--json]
                             [--device-timeout SEKUNDEN]
        velmora-firmware-cli [--package ORDNER] update SERIENNR... [--exclude SERIENNR]...
                             [--dry-run] [--yes] [--json] [--device-timeout SEKUNDEN]
        velmora-firmware-cli [--package ORDNER] update --resume [--dry-run] [--yes] [--json]
                             [--device-timeout SEKUNDEN]
        velmora-firmware-cli history [--serial SERIENNR] [--limit N] [--json]
        velmora-firmware-cli report merge [--format csv|html|junit|json] [--output DATEI]
                             [--latest] [--host-from-folder] PFAD...
        velmora-firmware-cli --help | --version

Listet und aktualisiert die Firmware der an diesen Computer angeschlossenen Velmora-CAN-
Schnittstellen aus einem Firmware-Paketordner: dem aktuellen Verzeichnis oder ORDNER.

Befehle:
  list             jedes angeschlossene Gerät, wie die Geräteliste des Assistenten es zeigt:
                   Name, Seriennummer, Karte, Kanal, Treiber, Firmware, neue Firmware,
                   Set-Ordner
  update           programmiert die mit ihren Seriennummern genannten Geräte oder mit --all
                   jedes Gerät, dem das Paket neuere Firmware anbietet, wie es „Update
                   starten“ im Assistenten tut, und startet sie dann neu; ein zweiter Lauf
                   hat nichts mehr zu tun und ändert nichts
  history          die früheren Läufe aus ihren gespeicherten Berichten, der neueste
                   zuerst: Startzeit, Ergebnis, Paket und jedes Gerät mit Name,
                   Seriennummer, Firmware vorher und nachher und seinem Ergebnis; ein
                   Bericht, der nicht lesbar ist, wird als solcher aufgeführt
  report merge     viele gespeicherte Berichte (Dateien oder Ordner davon, etwa der
                   Berichtsordner des Fleet-Playbooks) als eine Tabelle: eine Zeile je
                   Host, Lauf und Gerät; eine nicht lesbare Datei wird eine Zeile, die
                   sagt, warum. Rückgabewert 1, wenn eine Zeile fehlgeschlagen ist

Optionen:
  --package ORDNER der Firmware-Paketordner (Vorgabe: das aktuelle Verzeichnis)
  --all            jedes Gerät aktualisieren, dem neuere Firmware angeboten wird; ohne
                   Fehler überspringen, was schon aktuell ist, eine ältere oder keine
                   Version angeboten bekommt oder dessen Version nicht lesbar ist
  --reinstall      mit --all: auch die schon aktuellen (oder unlesbaren) Geräte
  --allow-older    mit --all: auch die Geräte, denen eine ältere Version angeboten wird
  --exclude SERIENNR
                   die Geräte mit dieser Seriennummer auslassen (wiederholbar)
  --resume         die Geräte aktualisieren, die der neueste abgebrochene Lauf gerade
                   schrieb oder noch nicht erreicht hatte, soweit sie angeschlossen sind,
                   aus dem Paketordner jenes Laufs, wenn --package nichts anderes sagt;
                   Rückgabewert 2, wenn nichts fortzusetzen ist
  --dry-run        ausgeben, was update täte, und nichts anrühren
  -y, --yes        ohne Rückfrage aktualisieren; nötig, wenn die Standardeingabe kein
                   Terminal ist
  --device-timeout SEKUNDEN
                   ein Gerät aufgeben, wenn seine Flash-Bibliothek so lange nichts sendet
                   (Vorgabe: VELMORA_DEVICE_TIMEOUT, sonst 600); sein Zustand ist dann
                   unbekannt
  --call-timeout SEKUNDEN
                   jeden anderen Aufruf einer Flash-Bibliothek (Erkennung, Abgleich,
                   Neustart) aufgeben, wenn er so lange nichts sendet (Vorgabe:
                   VELMORA_CALL_TIMEOUT, sonst 30)
  --serial SERIENNR
                   mit history: nur die Läufe des Geräts mit dieser Seriennummer
  --limit N        mit history: höchstens die N neuesten Läufe
  --format FORMAT  mit report merge: csv (Vorgabe), html, junit oder json
  --output DATEI   mit report merge: die Tabelle in DATEI schreiben statt auf die
                   Standardausgabe
  --latest         mit report merge: nur den neuesten Lauf jedes Geräts
  --host-from-folder
                   mit report merge: den Host jedes Berichts nach dem Ordner benennen,
                   in dem er liegt (&lt;report_dir&gt;/&lt;host&gt;/ des Playbooks)
  --json           die Liste, den Plan, den Bericht des Laufs, die früheren Läufe oder den
                   Fehler als JSON auf der Standardausgabe ausgeben
  -h, --help       dieser Text
  --version        die Version des Programms

Der Fortschritt geht auf die Standardfehlerausgabe. Rückgabewerte: 0 jedes Gerät
aktualisiert, braucht einen Neustart durch Aus- und Einschalten oder wurde übersprungen
(auch nichts zu tun), 1 ein Gerät ist fehlgeschlagen, hat die neue Firmware nicht
übernommen oder wurde nicht programmiert, 2 Aufruffehler, kein Gerät passte, nichts
fortzusetzen oder das Update wurde nicht bestätigt, 3 ein anderer Lauf hält die Sperre.
</translation>
    </message>
    <message>
        <source>--format needs csv, html, junit or json</source>
        <translation>--format braucht csv, html, junit oder json</translation>
    </message>
    <message>
        <source>--format %1: not csv, html, junit or json</source>
        <translation>--format %1: weder csv noch html, junit oder json</translation>
    </message>
    <message>
        <source>--sign needs a key (a fingerprint, key id or user id)</source>
        <translation>--sign braucht einen Schlüssel (einen Fingerabdruck, eine Schlüssel-ID oder eine Benutzer-ID)</translation>
    </message>
    <message>
        <source>--keyring needs a file</source>
        <translation>--keyring braucht eine Datei</translation>
    </message>
    <message>
        <source>no command given (list, update, history, report or package)</source>
        <translation>kein Befehl angegeben (list, update, history, report oder package)</translation>
    </message>
    <message>
        <source>package needs seal DIR or verify DIR</source>
        <translation>package braucht seal ORDNER oder verify ORDNER</translation>
    </message>
    <message>
        <source>unknown package command %1 (seal or verify)</source>
        <translation>unbekannter package-Befehl %1 (seal oder verify)</translation>
    </message>
    <message>
        <source>package %1 needs a folder</source>
        <translation>package %1 braucht einen Ordner</translation>
    </message>
    <message>
        <source>package %1 takes one folder: %2</source>
        <translation>package %1 nimmt genau einen Ordner: %2</translation>
    </message>
    <message>
        <source>%1 belongs to update, not to package</source>
        <translation>%1 gehört zu update, nicht zu package</translation>
    </message>
    <message>
        <source>package takes its folder as DIR, not as --package</source>
        <translation>package nimmt seinen Ordner als ORDNER, nicht als --package</translation>
    </message>
    <message>
        <source>%1 belongs to package verify, list and update, not to package seal</source>
        <translation>%1 gehört zu package verify, list und update, nicht zu package seal</translation>
    </message>
    <message>
        <source>--sign belongs to package seal, not to package verify</source>
        <translation>--sign gehört zu package seal, nicht zu package verify</translation>
    </message>
    <message>
        <source>--sign belongs to package seal, not to %1</source>
        <translation>--sign gehört zu package seal, nicht zu %1</translation>
    </message>
    <message>
        <source>%1 belongs to list, update and package verify, not to history</source>
        <translation>%1 gehört zu list, update und package verify, nicht zu history</translation>
    </message>
    <message>
        <source>unknown command %1 (list, update, history, report or package)</source>
        <translation>unbekannter Befehl %1 (list, update, history, report oder package)</translation>
    </message>
    <message>
        <source>
Sealed packages:
  velmora-firmware-cli package seal DIR [--sign KEY]
                   writes DIR/SHA256SUMS over every file of the package (sha256sum
                   -c checks it) and, with --sign, SHA256SUMS.sig, a detached OpenPGP
                   signature made with your key KEY
  velmora-firmware-cli package verify DIR [--keyring FILE] [--require-sealed]
                   checks a package without touching devices: exit 0 sealed and
                   intact, 1 damaged, 2 no seal
  --keyring FILE   the trusted keys a package&apos;s signature must be made with
                   (default: VELMORA_KEYRING, else the keyrings in
                   /etc/velmora-firmware-update/trusted-keys/)
  --require-sealed with list, update and package verify: refuse a package that is
                   not sealed and signed
A package that carries SHA256SUMS is checked before list and update offer anything;
a damaged one ends them with exit code 2.
</source>
        <translation>
Versiegelte Pakete:
  velmora-firmware-cli package seal ORDNER [--sign SCHLÜSSEL]
                   schreibt ORDNER/SHA256SUMS über jede Datei des Pakets (sha256sum
                   -c prüft sie) und mit --sign SHA256SUMS.sig, eine abgetrennte
                   OpenPGP-Signatur mit Ihrem Schlüssel SCHLÜSSEL
  velmora-firmware-cli package verify ORDNER [--keyring DATEI] [--require-sealed]
                   prüft ein Paket, ohne Geräte anzufassen: Exit-Code 0 versiegelt
                   und unversehrt, 1 beschädigt, 2 kein Siegel
  --keyring DATEI  die vertrauenswürdigen Schlüssel, mit denen die Signatur eines
                   Pakets gemacht sein muss (Vorgabe: VELMORA_KEYRING, sonst die
                   Schlüsselbunde in /etc/velmora-firmware-update/trusted-keys/)
  --require-sealed mit list, update und package verify: ein Paket ablehnen, das
                   nicht versiegelt und signiert ist
Ein Paket mit SHA256SUMS wird geprüft, bevor list und update etwas anbieten;
ein beschädigtes beendet sie mit dem Exit-Code 2.
</translation>
    </message>
</context>
<context>
    <name>CliProgram</name>
    <message>
        <source>Nothing to update: no device was programmed.</source>
        <translation>Nichts zu aktualisieren: Es wurde kein Gerät programmiert.</translation>
    </message>
    <message>
        <source>Success!</source>
        <translation>Erfolgreich!</translation>
    </message>
    <message>
        <source>not updating without --yes: standard input is not a terminal to confirm on</source>
        <translation>ohne --yes wird nicht aktualisiert: Die Standardeingabe ist kein Terminal, auf dem bestätigt werden kann</translation>
    </message>
    <message>
        <source>%1 is not a firmware package folder: it holds no orbelflash.ini or tamoflash.ini where a package keeps them</source>
        <translation>%1 ist kein Firmware-Paketordner: Er enthält weder orbelflash.ini noch tamoflash.ini an der Stelle, an der ein Paket sie ablegt</translation>
    </message>
    <message>
        <source>no attached device has the serial number %1</source>
        <translation>kein angeschlossenes Gerät hat die Seriennummer %1</translation>
    </message>
    <message>
        <source>no device is attached</source>
        <translation>es ist kein Gerät angeschlossen</translation>
    </message>
    <message>
        <source> (process %1%2)</source>
        <translation> (Prozess %1%2)</translation>
    </message>
    <message>
        <source>another run is programming devices on this computer, in a window or another velmora-firmware-cli%1; nothing was started</source>
        <translation>ein anderer Lauf programmiert gerade Geräte auf diesem Computer, in einem Fenster oder einem anderen velmora-firmware-cli%1; es wurde nichts gestartet</translation>
    </message>
    <message>
        <source>the update was not confirmed; nothing was updated</source>
        <translation>das Update wurde nicht bestätigt; es wurde nichts aktualisiert</translation>
    </message>
    <message>
        <source>the devices could not be listed after the run: %1</source>
        <translation>die Geräte konnten nach dem Lauf nicht aufgelistet werden: %1</translation>
    </message>
    <message>
        <source>cannot use %1 as the firmware package folder: %2</source>
        <translation>%1 kann nicht als Firmware-Paketordner verwendet werden: %2</translation>
    </message>
    <message>
        <source>%1 Install the program again, or the device libraries it came with.</source>
        <translation>%1 Installieren Sie das Programm oder die mitgelieferten Gerätebibliotheken erneut.</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos;.</source>
        <translation>Siehe „%1 --help“.</translation>
    </message>
    <message>
        <source>Remark</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>No device is attached.</source>
        <translation>Es ist kein Gerät angeschlossen.</translation>
    </message>
    <message>
        <source>%1 holds no firmware set: no new firmware is shown.</source>
        <translation>%1 enthält kein Firmware-Set: Es wird keine neue Firmware angezeigt.</translation>
    </message>
    <message>
        <source>Package: %1</source>
        <translation>Paket: %1</translation>
    </message>
    <message>
        <source>Nothing was updated.</source>
        <translation>Es wurde nichts aktualisiert.</translation>
    </message>
    <message>
        <source>Waiting for %1 to be identified...</source>
        <translation>Warten auf die Erkennung von %1 ...</translation>
    </message>
    <message>
        <source>Check that the devices are connected and that their driver is loaded. This build&apos;s stand-in libraries attach the devices of the bench file that VELMORA_BENCH names.</source>
        <translation>Prüfen Sie, ob die Geräte angeschlossen sind und ihr Treiber geladen ist. In diesem Build melden Ersatzbibliotheken die Geräte aus der Prüfstandsdatei, die VELMORA_BENCH angibt, als angeschlossen.</translation>
    </message>
    <message>
        <source>&apos;%1 list&apos; shows the attached devices.</source>
        <translation>„%1 list“ zeigt die angeschlossenen Geräte.</translation>
    </message>
    <message>
        <source>Update 1 device? It is restarted afterwards; do not unplug or switch it off meanwhile. [y/N] </source>
        <translation>1 Gerät aktualisieren? Es wird danach neu gestartet; trennen Sie es bis dahin nicht und schalten Sie es nicht aus. Antwort y (ja) oder N (nein) [y/N] </translation>
    </message>
    <message>
        <source>Update %1 devices? Every one is restarted afterwards; do not unplug or switch off a device meanwhile. [y/N] </source>
        <translation>%1 Geräte aktualisieren? Jedes wird danach neu gestartet; trennen Sie bis dahin kein Gerät und schalten Sie keines aus. Antwort y (ja) oder N (nein) [y/N] </translation>
    </message>
    <message>
        <source>Dry run: 1 device would be updated; nothing was changed.</source>
        <translation>Probelauf: 1 Gerät würde aktualisiert; es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>Dry run: %1 devices would be updated; nothing was changed.</source>
        <translation>Probelauf: %1 Geräte würden aktualisiert; es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>success</source>
        <translation>erfolgreich</translation>
    </message>
    <message>
        <source>failure</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>interrupted</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>%1: cannot be read: %2</source>
        <translation>%1: nicht lesbar: %2</translation>
    </message>
    <message>
        <source>%1  %2  package %3</source>
        <translation>%1  %2  Paket %3</translation>
    </message>
    <message>
        <source>  no device</source>
        <translation>  kein Gerät</translation>
    </message>
    <message>
        <source>%1, serial %2: %3 → %4, %5</source>
        <translation>%1, Seriennummer %2: %3 → %4, %5</translation>
    </message>
    <message>
        <source>the run reports in %1 cannot be read: %2</source>
        <translation>die Laufberichte in %1 sind nicht lesbar: %2</translation>
    </message>
    <message>
        <source>No saved run in %1 has the serial number %2.</source>
        <translation>Kein in %1 gespeicherter Lauf hat die Seriennummer %2.</translation>
    </message>
    <message>
        <source>No run has been saved in %1.</source>
        <translation>In %1 wurde noch kein Lauf gespeichert.</translation>
    </message>
    <message>
        <source>the table cannot be written: %1</source>
        <translation>die Tabelle kann nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>No report was found.</source>
        <translation>Es wurde kein Bericht gefunden.</translation>
    </message>
    <message>
        <source>%1 rows, %2 of them failed.</source>
        <translation>%1 Zeilen, davon %2 fehlgeschlagen.</translation>
    </message>
    <message>
        <source>&apos;%1 history&apos; lists the past runs.</source>
        <translation>„%1 history“ listet die früheren Läufe auf.</translation>
    </message>
    <message>
        <source>nothing to resume: no run in %1 was cut off that a later run has not resumed</source>
        <translation>nichts fortzusetzen: In %1 gibt es keinen abgebrochenen Lauf, den nicht schon ein späterer Lauf fortgesetzt hat</translation>
    </message>
    <message>
        <source>nothing to resume: the run started %1 left no device unprogrammed</source>
        <translation>nichts fortzusetzen: Der am %1 gestartete Lauf hat kein Gerät unprogrammiert gelassen</translation>
    </message>
    <message>
        <source>Resuming the run started %1 in %2:</source>
        <translation>Der am %1 in %2 gestartete Lauf wird fortgesetzt:</translation>
    </message>
    <message>
        <source>nothing to resume: none of the devices of the run started %1 that were left undone is attached</source>
        <translation>nichts fortzusetzen: Keines der Geräte, die der am %1 gestartete Lauf nicht fertig programmiert hat, ist angeschlossen</translation>
    </message>
    <message>
        <source>&apos;%1 update --resume&apos; programs the devices left undone.</source>
        <translation>„%1 update --resume“ programmiert die Geräte, die nicht fertig wurden.</translation>
    </message>
    <message>
        <source>The report %1 cannot be read (%2): it is passed over.</source>
        <translation>Der Bericht %1 ist nicht lesbar (%2): Er wird übergangen.</translation>
    </message>
    <message>
        <source>nothing to resume yet: the report of the run that was cut off could not be saved; it can be resumed once its report is saved</source>
        <translation>noch nichts fortzusetzen: Der Bericht des abgebrochenen Laufs konnte nicht gespeichert werden; er lässt sich fortsetzen, sobald sein Bericht gespeichert ist</translation>
    </message>
    <message>
        <source>Checking the package&apos;s seal: %1%</source>
        <translation>Das Siegel des Pakets wird geprüft: %1 %</translation>
    </message>
    <message>
        <source>Sealing: %1%</source>
        <translation>Versiegeln: %1 %</translation>
    </message>
    <message>
        <source>%1 is not sealed: %2</source>
        <translation>%1 ist nicht versiegelt: %2</translation>
    </message>
    <message>
        <source>the old SHA256SUMS.sig was removed: it does not sign the new list</source>
        <translation>die alte SHA256SUMS.sig wurde entfernt: sie signiert die neue Liste nicht</translation>
    </message>
    <message>
        <source>Sealed %1: %2 files in SHA256SUMS, signed by %3 in SHA256SUMS.sig.</source>
        <translation>%1 versiegelt: %2 Dateien in SHA256SUMS, signiert von %3 in SHA256SUMS.sig.</translation>
    </message>
    <message>
        <source>Sealed %1: %2 files in SHA256SUMS, not signed.</source>
        <translation>%1 versiegelt: %2 Dateien in SHA256SUMS, nicht signiert.</translation>
    </message>
    <message>
        <source>%1 is not sealed: it carries no SHA256SUMS</source>
        <translation>%1 ist nicht versiegelt: es enthält keine SHA256SUMS</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 ist kein Ordner</translation>
    </message>
</context>
<context>
    <name>ConsoleProgressLines</name>
    <message>
        <source>%1: %2</source>
        <comment>state and reason</comment>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>DeviceChangeMonitor</name>
    <message>
        <source>Device changes are not followed: udev is not available.</source>
        <translation>Geräteänderungen werden nicht verfolgt: udev ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>Device changes are not followed: the udev monitor cannot be opened.</source>
        <translation>Geräteänderungen werden nicht verfolgt: Der udev-Monitor kann nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>DeviceListing</name>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>Card</source>
        <translation>Karte</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanal</translation>
    </message>
    <message>
        <source>Driver</source>
        <translation>Treiber</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>New firmware</source>
        <translation>Neue Firmware</translation>
    </message>
    <message>
        <source>Set folder</source>
        <translation>Set-Ordner</translation>
    </message>
</context>
<context>
    <name>DeviceRow</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
</context>
<context>
    <name>EmptyListReason</name>
    <message>
        <source>Connect a Velmora device and press F5 to look again.</source>
        <translation>Schließen Sie ein Velmora-Gerät an und drücken Sie F5, um erneut zu suchen.</translation>
    </message>
    <message>
        <source>No Velmora device was found. </source>
        <translation>Es wurde kein Velmora-Gerät gefunden. </translation>
    </message>
    <message>
        <source>The one CAN channel found belongs to no Velmora device this program can update. </source>
        <translation>Der eine gefundene CAN-Kanal gehört zu keinem Velmora-Gerät, das dieses Programm aktualisieren kann. </translation>
    </message>
    <message>
        <source>None of the %1 CAN channels found belongs to a Velmora device this program can update. </source>
        <translation>Keiner der %1 gefundenen CAN-Kanäle gehört zu einem Velmora-Gerät, das dieses Programm aktualisieren kann. </translation>
    </message>
</context>
<context>
    <name>ExceptionHandler</name>
    <message>
        <source>Unknown error.</source>
        <translation>Unbekannter Fehler.</translation>
    </message>
    <message>
        <source>An error could not be shown.
</source>
        <translation>Ein Fehler konnte nicht angezeigt werden.
</translation>
    </message>
</context>
<context>
    <name>FileDigest</name>
    <message>
        <source>not a regular file</source>
        <translation>keine reguläre Datei</translation>
    </message>
    <message>
        <source>SHA-256 is not available</source>
        <translation>SHA-256 ist nicht verfügbar</translation>
    </message>
</context>
<context>
    <name>FirmwareDirectory</name>
    <message>
        <source>The set file %1 is not a regular file; it is skipped.</source>
        <translation>Die Set-Datei %1 ist keine gewöhnliche Datei und wird übergangen.</translation>
    </message>
</context>
<context>
    <name>FlashHost</name>
    <message>
        <source>its start</source>
        <translation>seines Starts</translation>
    </message>
    <message>
        <source>VELMORA_DEVICE_TIMEOUT is no number of seconds from 1 to %1: the device timeout stays %2 seconds.</source>
        <translation>VELMORA_DEVICE_TIMEOUT ist keine Anzahl Sekunden von 1 bis %1: Die Gerätewartezeit bleibt %2 Sekunden.</translation>
    </message>
    <message>
        <source>The flash library host cannot be started (%1).</source>
        <translation>Der Host der Flash-Bibliotheken kann nicht gestartet werden (%1).</translation>
    </message>
    <message>
        <source>The flash library host %1 cannot be started (%2).</source>
        <translation>Der Host der Flash-Bibliotheken %1 kann nicht gestartet werden (%2).</translation>
    </message>
    <message>
        <source>The flash library host %1 did not start as expected.</source>
        <translation>Der Host der Flash-Bibliotheken %1 ist nicht wie erwartet gestartet.</translation>
    </message>
    <message>
        <source>The flash library host %1 did not start (%2).</source>
        <translation>Der Host der Flash-Bibliotheken %1 ist nicht gestartet (%2).</translation>
    </message>
    <message>
        <source>The fresh flash library host failed: %1.</source>
        <translation>Der neue Host der Flash-Bibliotheken ist gescheitert: %1.</translation>
    </message>
    <message>
        <source>the flash libraries are busy with another call</source>
        <translation>die Flash-Bibliotheken sind mit einem anderen Aufruf beschäftigt</translation>
    </message>
    <message>
        <source>the flash library host answered %1 out of turn</source>
        <translation>der Host der Flash-Bibliotheken hat %1 außer der Reihe beantwortet</translation>
    </message>
    <message>
        <source>the flash library host sent a broken message during %1 (%2)</source>
        <translation>der Host der Flash-Bibliotheken hat während %1 eine fehlerhafte Nachricht gesendet (%2)</translation>
    </message>
    <message>
        <source>the flash library sent nothing during %1 for %2 s and was ended</source>
        <translation>die Flash-Bibliothek hat während %1 %2 s lang nichts gesendet und wurde beendet</translation>
    </message>
    <message>
        <source>the flash library crashed (%1)</source>
        <translation>die Flash-Bibliothek ist abgestürzt (%1)</translation>
    </message>
    <message>
        <source>the flash library host ended during %1 (exit status %2)</source>
        <translation>der Host der Flash-Bibliotheken hat sich während %1 beendet (Exit-Status %2)</translation>
    </message>
    <message>
        <source>the flash library host ended (exit status %1)</source>
        <translation>der Host der Flash-Bibliotheken hat sich beendet (Exit-Status %1)</translation>
    </message>
    <message>
        <source>The flash library host ended between calls (%1); a fresh one is started.</source>
        <translation>Der Host der Flash-Bibliotheken hat sich zwischen zwei Aufrufen beendet (%1); ein neuer wird gestartet.</translation>
    </message>
    <message>
        <source>it exited</source>
        <translation>er hat sich selbst beendet</translation>
    </message>
    <message>
        <source>VELMORA_CALL_TIMEOUT is no number of seconds from 1 to %1: the call timeout stays %2 seconds.</source>
        <translation>VELMORA_CALL_TIMEOUT ist keine Anzahl Sekunden von 1 bis %1: Die Wartezeit für Aufrufe bleibt %2 Sekunden.</translation>
    </message>
    <message>
        <source>LD_LIBRARY_PATH names folders that are empty or relative (%1): the flash libraries are loaded without them, never from the package folder.</source>
        <translation>LD_LIBRARY_PATH nennt leere oder relative Ordner (%1): Die Flash-Bibliotheken werden ohne sie geladen, nie aus dem Paketordner.</translation>
    </message>
</context>
<context>
    <name>FleetReport</name>
    <message>
        <source>it is not a run report of this program</source>
        <translation>es ist kein Laufbericht dieses Programms</translation>
    </message>
    <message>
        <source>no device was checked</source>
        <translation>kein Gerät war ausgewählt</translation>
    </message>
    <message>
        <source>no device would be updated</source>
        <translation>kein Gerät würde aktualisiert</translation>
    </message>
    <message>
        <source>the folder lies too deep to be read</source>
        <translation>der Ordner liegt zu tief, um gelesen zu werden</translation>
    </message>
    <message>
        <source>report %1</source>
        <translation>Bericht %1</translation>
    </message>
    <message>
        <source>%1, serial %2</source>
        <translation>%1, Seriennummer %2</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>übersprungen</translation>
    </message>
    <message>
        <source>FAILED</source>
        <translation>FEHLGESCHLAGEN</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <translation>nicht lesbar: %1</translation>
    </message>
    <message>
        <source>it is no JSON (%1 at byte %2)</source>
        <translation>es ist kein JSON (%1 bei Byte %2)</translation>
    </message>
    <message>
        <source>Velmora firmware update: fleet plan</source>
        <translation>Velmora-Firmware-Update: Plan für alle Hosts</translation>
    </message>
    <message>
        <source>Velmora firmware update: fleet report</source>
        <translation>Velmora-Firmware-Update: Bericht über alle Hosts</translation>
    </message>
    <message>
        <source>A plan: check mode changed nothing. Each row says what an update would do.</source>
        <translation>Ein Plan: Der Prüfmodus hat nichts verändert. Jede Zeile sagt, was ein Update täte.</translation>
    </message>
    <message>
        <source>%1 rows from %2 hosts; %3 failed.</source>
        <translation>%1 Zeilen von %2 Hosts; %3 fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Rows per verdict</source>
        <translation>Zeilen je Ergebnis</translation>
    </message>
    <message>
        <source>Verdict</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Rows</source>
        <translation>Zeilen</translation>
    </message>
    <message>
        <source>Rows per host</source>
        <translation>Zeilen je Host</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>Skipped</source>
        <translation>Übersprungen</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Run started</source>
        <translation>Lauf begonnen</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Ausgang</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Duration (s)</source>
        <translation>Dauer (s)</translation>
    </message>
    <message>
        <source>Report file</source>
        <translation>Berichtsdatei</translation>
    </message>
    <message>
        <source>Verdict: %1</source>
        <translation>Ergebnis: %1</translation>
    </message>
    <message>
        <source>Firmware: %1 -&gt; %2</source>
        <translation>Firmware: %1 -&gt; %2</translation>
    </message>
    <message>
        <source>Report: %1</source>
        <translation>Bericht: %1</translation>
    </message>
</context>
<context>
    <name>ImageHeaderReader</name>
    <message>
        <source>Cannot open the firmware image &quot;%1&quot;: %2.</source>
        <translation>Das Firmware-Abbild „%1“ kann nicht geöffnet werden: %2.</translation>
    </message>
    <message>
        <source>Cannot read the firmware image &quot;%1&quot;: %2.</source>
        <translation>Das Firmware-Abbild „%1“ kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>Cannot read the firmware image &quot;%1&quot;: it ends after %2 of the %3 header bytes.</source>
        <translation>Das Firmware-Abbild „%1“ kann nicht gelesen werden: Es endet nach %2 der %3 Kopfbytes.</translation>
    </message>
</context>
<context>
    <name>ImportedLibraries</name>
    <message>
        <source>The device library %1 cannot be loaded (%2).</source>
        <translation>Die Gerätebibliothek %1 kann nicht geladen werden (%2).</translation>
    </message>
    <message>
        <source>reason unknown</source>
        <translation>Grund unbekannt</translation>
    </message>
    <message>
        <source>The device library %1 lacks the operation %2.</source>
        <translation>Der Gerätebibliothek %1 fehlt die Operation %2.</translation>
    </message>
    <message>
        <source>The CAN interface library was called before it was bound.</source>
        <translation>Die CAN-Schnittstellenbibliothek wurde aufgerufen, bevor sie eingebunden war.</translation>
    </message>
    <message>
        <source>A flash library was called before it was bound.</source>
        <translation>Eine Flash-Bibliothek wurde aufgerufen, bevor sie eingebunden war.</translation>
    </message>
</context>
<context>
    <name>Launch</name>
    <message>
        <source>only one package folder can be given, not also %1</source>
        <translation>es kann nur ein Paketordner angegeben werden, nicht auch %1</translation>
    </message>
    <message>
        <source>the option %1 needs a value</source>
        <translation>die Option %1 braucht einen Wert</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unbekannte Option %1</translation>
    </message>
    <message>
        <source>the package folder %1 does not exist</source>
        <translation>den Paketordner %1 gibt es nicht</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 ist kein Ordner</translation>
    </message>
    <message>
        <source>the package folder %1 cannot be opened: no permission</source>
        <translation>der Paketordner %1 kann nicht geöffnet werden: keine Berechtigung</translation>
    </message>
    <message>
        <source>Usage: velmora-firmware-update [PACKAGE_DIR]
       velmora-firmware-update --help | --version

A wizard that updates the firmware of the Velmora CAN interface devices attached to
this computer from a firmware package folder: PACKAGE_DIR, or the folder it is
started in. Where that folder is no firmware package, the first page offers to open
one.

Options:
  -h, --help     this text
  --version      the program&apos;s version

The Qt toolkit&apos;s standard options, such as -platform NAME, are accepted too.
Without a display, velmora-firmware-cli lists and updates the devices.
</source>
        <translation>Aufruf: velmora-firmware-update [PAKETORDNER]
        velmora-firmware-update --help | --version

Ein Assistent, der die Firmware der an diesen Computer angeschlossenen Velmora-CAN-
Schnittstellen aus einem Firmware-Paketordner aktualisiert: PAKETORDNER oder dem
Ordner, in dem er gestartet wird. Ist dieser Ordner kein Firmware-Paket, bietet die
erste Seite an, eines zu öffnen.

Optionen:
  -h, --help     dieser Text
  --version      die Version des Programms

Auch die Standardoptionen des Qt-Toolkits, etwa -platform NAME, werden angenommen.
Ohne Bildschirm listet und aktualisiert velmora-firmware-cli die Geräte.
</translation>
    </message>
    <message>
        <source>%1: %2
Try &quot;%1 --help&quot; for the program&apos;s usage.
</source>
        <translation>%1: %2
„%1 --help“ zeigt, wie das Programm aufgerufen wird.
</translation>
    </message>
    <message>
        <source>%1: there is no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set); start it in a desktop session, or use velmora-firmware-cli.
</source>
        <translation>%1: es gibt keinen Bildschirm für das Fenster (DISPLAY und WAYLAND_DISPLAY sind nicht gesetzt); starten Sie es in einer Desktop-Sitzung oder verwenden Sie velmora-firmware-cli.
</translation>
    </message>
    <message>
        <source>%1: no display could be opened to show the window on; start it in a desktop session, or use velmora-firmware-cli.
</source>
        <translation>%1: es konnte kein Bildschirm für das Fenster geöffnet werden; starten Sie es in einer Desktop-Sitzung oder verwenden Sie velmora-firmware-cli.
</translation>
    </message>
    <message>
        <source>%1 cannot be looked at (%2)</source>
        <translation>%1 kann nicht geprüft werden (%2)</translation>
    </message>
</context>
<context>
    <name>PackageFiles</name>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 is a link to nothing</source>
        <translation>%1 ist ein Verweis ins Leere</translation>
    </message>
    <message>
        <source>%1 is a link that leads out of the package (to %2)</source>
        <translation>%1 ist ein Verweis, der aus dem Paket hinausführt (nach %2)</translation>
    </message>
    <message>
        <source>%1 is a link to a folder; put the folder itself into the package</source>
        <translation>%1 ist ein Verweis auf einen Ordner; legen Sie den Ordner selbst ins Paket</translation>
    </message>
    <message>
        <source>%1 is a link to a special file (a pipe, socket or device)</source>
        <translation>%1 ist ein Verweis auf eine Spezialdatei (eine Pipe, einen Socket oder ein Gerät)</translation>
    </message>
    <message>
        <source>%1 is a special file (a pipe, socket or device), not a file of a package</source>
        <translation>%1 ist eine Spezialdatei (eine Pipe, ein Socket oder ein Gerät), keine Datei eines Pakets</translation>
    </message>
    <message>
        <source>%1 cannot be listed in SHA256SUMS: %2</source>
        <translation>%1 kann nicht in SHA256SUMS aufgeführt werden: %2</translation>
    </message>
    <message>
        <source>the package cannot be read to its end: %1</source>
        <translation>das Paket kann nicht bis zum Ende gelesen werden: %1</translation>
    </message>
</context>
<context>
    <name>PackageSeal</name>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 is larger than a seal can be</source>
        <translation>%1 ist größer, als ein Siegel sein kann</translation>
    </message>
    <message>
        <source>%1 is there and is not a regular file; remove it first</source>
        <translation>%1 ist vorhanden und keine reguläre Datei; entfernen Sie es zuerst</translation>
    </message>
    <message>
        <source>sealing was stopped</source>
        <translation>das Versiegeln wurde abgebrochen</translation>
    </message>
    <message>
        <source>SHA256SUMS cannot be signed: %1</source>
        <translation>SHA256SUMS kann nicht signiert werden: %1</translation>
    </message>
    <message>
        <source>the old SHA256SUMS.sig, which does not sign the new list, cannot be removed: %1</source>
        <translation>die alte SHA256SUMS.sig, die die neue Liste nicht signiert, kann nicht entfernt werden: %1</translation>
    </message>
    <message>
        <source>SHA256SUMS.sig is there, but not the SHA256SUMS it signs</source>
        <translation>SHA256SUMS.sig ist vorhanden, aber nicht die SHA256SUMS, die sie signiert</translation>
    </message>
    <message>
        <source>SHA256SUMS cannot be read: %1</source>
        <translation>SHA256SUMS kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>the signature cannot be checked here</source>
        <translation>die Signatur kann hier nicht geprüft werden</translation>
    </message>
    <message>
        <source>the signature is refused: %1</source>
        <translation>die Signatur wird abgelehnt: %1</translation>
    </message>
    <message>
        <source>%1 is not listed in SHA256SUMS</source>
        <translation>%1 ist nicht in SHA256SUMS aufgeführt</translation>
    </message>
    <message>
        <source>%1 leads out of the package (to %2)</source>
        <translation>%1 führt aus dem Paket hinaus (nach %2)</translation>
    </message>
    <message>
        <source>%1 is missing</source>
        <translation>%1 fehlt</translation>
    </message>
    <message>
        <source>%1 has changed: its SHA-256 is not the sealed one</source>
        <translation>%1 wurde verändert: sein SHA-256 ist nicht der versiegelte</translation>
    </message>
    <message>
        <source>Package sealed: %1 files checked; signed by %2 (%3)</source>
        <translation>Paket versiegelt: %1 Dateien geprüft; signiert von %2 (%3)</translation>
    </message>
    <message>
        <source>Package sealed: %1 files checked; not signed</source>
        <translation>Paket versiegelt: %1 Dateien geprüft; nicht signiert</translation>
    </message>
    <message>
        <source>The package fails its seal check: %1</source>
        <translation>Das Paket besteht die Prüfung seines Siegels nicht: %1</translation>
    </message>
    <message>
        <source>Nothing is programmed from this package: it fails its seal check: %1</source>
        <translation>Aus diesem Paket wird nichts programmiert: Es besteht die Prüfung seines Siegels nicht: %1</translation>
    </message>
    <message>
        <source>Nothing is programmed from this package: its seal has not been checked to the end.</source>
        <translation>Aus diesem Paket wird nichts programmiert: Sein Siegel wurde nicht bis zum Ende geprüft.</translation>
    </message>
    <message>
        <source>Nothing is programmed from this package: it is not sealed (it carries no SHA256SUMS), and only a sealed, signed package may be used.</source>
        <translation>Aus diesem Paket wird nichts programmiert: Es ist nicht versiegelt (es enthält keine SHA256SUMS), und nur ein versiegeltes, signiertes Paket darf verwendet werden.</translation>
    </message>
    <message>
        <source>Nothing is programmed from this package: its seal is not signed (it carries no SHA256SUMS.sig), and only a sealed, signed package may be used.</source>
        <translation>Aus diesem Paket wird nichts programmiert: Sein Siegel ist nicht signiert (es enthält keine SHA256SUMS.sig), und nur ein versiegeltes, signiertes Paket darf verwendet werden.</translation>
    </message>
    <message>
        <source>the package changed during the run (%1)</source>
        <translation>das Paket wurde während des Durchlaufs verändert (%1)</translation>
    </message>
</context>
<context>
    <name>PackageSealCheck</name>
    <message>
        <source>The package&apos;s seal is still being checked; start again once page one shows the result.</source>
        <translation>Das Siegel des Pakets wird noch geprüft; starten Sie erneut, sobald die erste Seite das Ergebnis zeigt.</translation>
    </message>
    <message>
        <source>Checking the package&apos;s seal: %1% read...</source>
        <translation>Das Siegel des Pakets wird geprüft: %1 % gelesen...</translation>
    </message>
    <message>
        <source>The package fails its seal check; nothing will be programmed from it:</source>
        <translation>Das Paket besteht die Prüfung seines Siegels nicht; aus ihm wird nichts programmiert:</translation>
    </message>
</context>
<context>
    <name>PackageSignature</name>
    <message>
        <source>GnuPG cannot be used: %1</source>
        <translation>GnuPG kann nicht verwendet werden: %1</translation>
    </message>
    <message>
        <source>no folder can be made to check the signature in: %1</source>
        <translation>es kann kein Ordner angelegt werden, um die Signatur darin zu prüfen: %1</translation>
    </message>
    <message>
        <source>the trusted keys in %1 cannot be read: %2</source>
        <translation>die vertrauenswürdigen Schlüssel in %1 können nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>es ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>the trusted keys in %1 cannot be read as OpenPGP keys</source>
        <translation>die vertrauenswürdigen Schlüssel in %1 können nicht als OpenPGP-Schlüssel gelesen werden</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>kein Speicher mehr frei</translation>
    </message>
    <message>
        <source>the signature cannot be read: %1</source>
        <translation>die Signatur kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>SHA256SUMS.sig holds no signature</source>
        <translation>SHA256SUMS.sig enthält keine Signatur</translation>
    </message>
    <message>
        <source>the signing key %1 has been revoked</source>
        <translation>der signierende Schlüssel %1 wurde widerrufen</translation>
    </message>
    <message>
        <source>it is signed by the key %1, and no key is trusted (the trusted keyring is empty)</source>
        <translation>es ist mit dem Schlüssel %1 signiert, und keinem Schlüssel wird vertraut (der vertrauenswürdige Schlüsselbund ist leer)</translation>
    </message>
    <message>
        <source>it is signed by the key %1, which is not among the trusted keys</source>
        <translation>es ist mit dem Schlüssel %1 signiert, der nicht zu den vertrauenswürdigen Schlüsseln gehört</translation>
    </message>
    <message>
        <source>the signing key %1 has expired</source>
        <translation>der signierende Schlüssel %1 ist abgelaufen</translation>
    </message>
    <message>
        <source>the signature has expired</source>
        <translation>die Signatur ist abgelaufen</translation>
    </message>
    <message>
        <source>the signature does not match SHA256SUMS</source>
        <translation>die Signatur passt nicht zu SHA256SUMS</translation>
    </message>
    <message>
        <source>the signature is refused: %1</source>
        <translation>die Signatur wird abgelehnt: %1</translation>
    </message>
    <message>
        <source>no secret key of yours is %1</source>
        <translation>keiner Ihrer geheimen Schlüssel ist %1</translation>
    </message>
    <message>
        <source>%1 names %2 secret keys; give the fingerprint of one</source>
        <translation>%1 benennt %2 geheime Schlüssel; geben Sie den Fingerabdruck von einem an</translation>
    </message>
    <message>
        <source>GnuPG did not sign: %1</source>
        <translation>GnuPG hat nicht signiert: %1</translation>
    </message>
</context>
<context>
    <name>PowerCycle</name>
    <message>
        <source>it is not a run report of this program</source>
        <translation>es ist kein Laufbericht dieses Programms</translation>
    </message>
    <message>
        <source>%1, serial %2: %3</source>
        <translation>%1, Seriennummer %2: %3</translation>
    </message>
    <message>
        <source>updated after the power cycle</source>
        <translation>nach dem Aus- und Einschalten aktualisiert</translation>
    </message>
    <message>
        <source>still at %1 after the power cycle (%2 offered)</source>
        <translation>nach dem Aus- und Einschalten noch auf %1 (%2 angeboten)</translation>
    </message>
    <message>
        <source>not found after the power cycle</source>
        <translation>nach dem Aus- und Einschalten nicht gefunden</translation>
    </message>
    <message>
        <source>it is a symbolic link</source>
        <translation>es ist ein symbolischer Link</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>es ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>it belongs to another user (uid %1)</source>
        <translation>es gehört einem anderen Benutzer (UID %1)</translation>
    </message>
    <message>
        <source>it is not a power-cycle mark of this program</source>
        <translation>es ist keine Vormerkung dieses Programms für das Aus- und Einschalten</translation>
    </message>
    <message>
        <source>it names no device that awaits a power cycle</source>
        <translation>er nennt kein Gerät, das auf das Aus- und Einschalten wartet</translation>
    </message>
    <message>
        <source>After the power cycle (checked %1):</source>
        <translation>Nach dem Aus- und Einschalten (geprüft %1):</translation>
    </message>
    <message>
        <source>The computer was shut down since the run started %1: its PCIe cards were read again.</source>
        <translation>Der Computer wurde seit dem Lauf, der %1 begann, heruntergefahren: Seine PCIe-Karten wurden erneut gelesen.</translation>
    </message>
    <message>
        <source>Its report is completed: %1</source>
        <translation>Sein Bericht ist ergänzt: %1</translation>
    </message>
    <message>
        <source>Its report %1 could not be completed: %2. The next start tries again.</source>
        <translation>Sein Bericht %1 konnte nicht ergänzt werden: %2. Der nächste Start versucht es erneut.</translation>
    </message>
    <message>
        <source>A complete shutdown of the computer is still needed: the run started %1 programmed PCIe cards that start their new firmware only after it.</source>
        <translation>Der Computer muss noch vollständig heruntergefahren werden: Der Lauf, der %1 begann, hat PCIe-Karten programmiert, die ihre neue Firmware erst danach starten.</translation>
    </message>
    <message>
        <source>%1, serial %2 (%3)</source>
        <translation>%1, Seriennummer %2 (%3)</translation>
    </message>
    <message>
        <source>The run started %1 left PCIe cards waiting for a power cycle, but the system&apos;s boot id cannot be read (%2): whether the computer was shut down since cannot be told. They are checked at a later start.</source>
        <translation>Nach dem Lauf, der %1 begann, warten PCIe-Karten auf das Aus- und Einschalten, aber die Boot-ID des Systems kann nicht gelesen werden (%2): Ob der Computer seitdem heruntergefahren wurde, lässt sich nicht sagen. Sie werden bei einem späteren Start geprüft.</translation>
    </message>
    <message>
        <source>The run started %1 left PCIe cards waiting for a power cycle, but the device list cannot be read now. They are checked at the next start.</source>
        <translation>Nach dem Lauf, der %1 begann, warten PCIe-Karten auf das Aus- und Einschalten, aber die Geräteliste kann gerade nicht gelesen werden. Sie werden beim nächsten Start geprüft.</translation>
    </message>
    <message>
        <source>A run left PCIe cards waiting for a power cycle, but its report %1 cannot be read (%2): they are not checked.</source>
        <translation>Nach einem Lauf warten PCIe-Karten auf das Aus- und Einschalten, aber sein Bericht %1 kann nicht gelesen werden (%2): Sie werden nicht geprüft.</translation>
    </message>
    <message>
        <source>The power-cycle mark %1 cannot be read (%2).</source>
        <translation>Die Vormerkung %1 für das Aus- und Einschalten kann nicht gelesen werden (%2).</translation>
    </message>
    <message>
        <source>The power-cycle mark %1 cannot be read (%2): it was moved aside to %3.</source>
        <translation>Die Vormerkung %1 für das Aus- und Einschalten kann nicht gelesen werden (%2): Sie wurde nach %3 verschoben.</translation>
    </message>
    <message>
        <source>The run started %1 left PCIe cards waiting for a power cycle, but its report %2 cannot be read (%3). They are checked at the next start.</source>
        <translation>Nach dem Lauf, der %1 begann, warten PCIe-Karten auf das Aus- und Einschalten, aber sein Bericht %2 kann nicht gelesen werden (%3). Sie werden beim nächsten Start geprüft.</translation>
    </message>
</context>
<context>
    <name>Program</name>
    <message>
        <source>Velmora Firmware update cannot start. %1 Install the program again, or the device libraries it came with.</source>
        <translation>Velmora Firmware-Update kann nicht starten. %1 Installieren Sie das Programm oder die mitgelieferten Gerätebibliotheken erneut.</translation>
    </message>
</context>
<context>
    <name>ProgrammingRun</name>
    <message>
        <source>no result</source>
        <translation>kein Ergebnis</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <source>an unknown error</source>
        <translation>ein unbekannter Fehler</translation>
    </message>
    <message>
        <source>The run was asked to stop (%1): the device being written is finished, no other device is programmed, every device is restarted, and then the program ends.</source>
        <translation>Der Lauf soll anhalten (%1): Das Gerät, das gerade beschrieben wird, wird fertig beschrieben, kein weiteres Gerät wird programmiert, jedes Gerät wird neu gestartet, dann endet das Programm.</translation>
    </message>
    <message>
        <source>%1 is still being written (%2 again). Cutting it short could leave it unable to start, so the run stops once it is done.</source>
        <translation>%1 wird noch beschrieben (erneut %2). Ein Abbruch könnte es startunfähig machen; der Lauf hält an, sobald es fertig ist.</translation>
    </message>
    <message>
        <source>The devices are being restarted (%1 again); the program ends once they are.</source>
        <translation>Die Geräte werden neu gestartet (erneut %1); das Programm endet, sobald das geschehen ist.</translation>
    </message>
    <message>
        <source>No devices are selected.</source>
        <translation>Es sind keine Geräte ausgewählt.</translation>
    </message>
    <message>
        <source>No device was programmed.</source>
        <translation>Es wurde kein Gerät programmiert.</translation>
    </message>
    <message>
        <source>%1 is not programmed: the run was stopped.</source>
        <translation>%1 wird nicht programmiert: Der Lauf wurde angehalten.</translation>
    </message>
    <message>
        <source>Programming %1 stopped: %2.</source>
        <translation>Das Programmieren von %1 wurde abgebrochen: %2.</translation>
    </message>
    <message>
        <source>Programming device %1...</source>
        <translation>Gerät %1 wird programmiert...</translation>
    </message>
    <message>
        <source>%1 is not programmed because an earlier device failed.</source>
        <translation>%1 wird nicht programmiert, weil ein vorheriges Gerät fehlgeschlagen ist.</translation>
    </message>
    <message>
        <source>No firmware in this package fits %1.</source>
        <translation>Keine Firmware in diesem Paket passt zu %1.</translation>
    </message>
    <message>
        <source>no flash library serves its driver &quot;%1&quot;</source>
        <translation>keine Flash-Bibliothek bedient seinen Treiber „%1“</translation>
    </message>
    <message>
        <source>%1 is not programmed: %2.</source>
        <translation>%1 wird nicht programmiert: %2.</translation>
    </message>
    <message>
        <source>The run stopped: %1.</source>
        <translation>Der Lauf wurde abgebrochen: %1.</translation>
    </message>
    <message>
        <source>%1, serial %2</source>
        <translation>%1, Seriennummer %2</translation>
    </message>
    <message>
        <source>Restarting device %1...</source>
        <translation>Gerät %1 wird neu gestartet...</translation>
    </message>
    <message>
        <source>Restarting %1 failed: %2.</source>
        <translation>Der Neustart von %1 ist fehlgeschlagen: %2.</translation>
    </message>
    <message>
        <source>Success!</source>
        <translation>Erfolgreich!</translation>
    </message>
    <message>
        <source>Failure!</source>
        <translation>Fehlgeschlagen!</translation>
    </message>
    <message>
        <source>Programming...</source>
        <translation>Programmierung läuft...</translation>
    </message>
    <message>
        <source>When updating PCIe or Mini PCIe devices, a complete shutdown of the computer is required in order to power cycle the device.</source>
        <translation>Nach dem Aktualisieren von PCIe- oder Mini-PCIe-Geräten muss der Computer vollständig heruntergefahren werden, damit das Gerät aus- und wieder eingeschaltet wird.</translation>
    </message>
    <message>
        <source>Another run is programming devices on this computer, in another window or program. Nothing was started: wait until that run has finished, then press Start Upgrade again.</source>
        <translation>Ein anderer Lauf programmiert gerade Geräte auf diesem Computer, in einem anderen Fenster oder Programm. Es wurde nichts gestartet: Warten Sie, bis dieser Lauf beendet ist, und drücken Sie dann erneut Update starten.</translation>
    </message>
    <message>
        <source>The run that holds the lock is %1.</source>
        <translation>Der Lauf, der die Sperre hält, ist %1.</translation>
    </message>
    <message>
        <source>Nothing was started: the lock that keeps two runs from programming devices at the same time cannot be taken (%1).</source>
        <translation>Es wurde nichts gestartet: Die Sperre, die verhindert, dass zwei Läufe gleichzeitig Geräte programmieren, kann nicht genommen werden (%1).</translation>
    </message>
    <message>
        <source>Shutdown and sleep are not held off during this run: %1.</source>
        <translation>Herunterfahren und Ruhezustand können während dieses Laufs nicht verhindert werden: %1.</translation>
    </message>
    <message>
        <source> It has sent nothing for %1 s; if it stays silent, it is given up as hung in %2 s. kill -9 ends the program at once, but leaves the device&apos;s state unknown.</source>
        <translation> Es hat seit %1 s nichts gesendet; bleibt es still, wird es in %2 s als hängend aufgegeben. kill -9 beendet das Programm sofort, lässt den Zustand des Geräts aber unbekannt.</translation>
    </message>
    <message>
        <source>The flash library crashed (%1) while programming %2.</source>
        <translation>Die Flash-Bibliothek ist beim Programmieren von %2 abgestürzt (%1).</translation>
    </message>
    <message>
        <source>the flash library crashed (%1)</source>
        <translation>die Flash-Bibliothek ist abgestürzt (%1)</translation>
    </message>
    <message>
        <source>timed out: the device&apos;s state is unknown</source>
        <translation>Zeit überschritten: Der Zustand des Geräts ist unbekannt</translation>
    </message>
    <message>
        <source>the programming thread could not be started</source>
        <translation>der Programmier-Thread konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>the progress text could not be handed to the window</source>
        <translation>der Fortschrittstext konnte nicht an das Fenster übergeben werden</translation>
    </message>
    <message>
        <source>its card number &quot;%1&quot; is not a number</source>
        <translation>seine Kartennummer „%1“ ist keine Zahl</translation>
    </message>
    <message>
        <source>the firmware folder &quot;%1&quot; cannot be entered (%2)</source>
        <translation>der Firmware-Ordner „%1“ kann nicht betreten werden (%2)</translation>
    </message>
    <message>
        <source>the package folder cannot be entered again (%1)</source>
        <translation>der Paketordner kann nicht wieder betreten werden (%1)</translation>
    </message>
    <message>
        <source>Programming %1 timed out: it sent nothing for %2 s and was given up, so the device&apos;s state is unknown.</source>
        <translation>Die Programmierung von %1 hat das Zeitlimit überschritten: %2 s lang kam keine Ausgabe, daher wurde sie abgebrochen. Der Zustand des Geräts ist unbekannt.</translation>
    </message>
    <message>
        <source>The run was asked to stop (%1) while the devices are restarted: every device is restarted, the run is reported, and then the program ends.</source>
        <translation>Der Lauf soll anhalten (%1), während die Geräte neu gestartet werden: Jedes Gerät wird neu gestartet, der Lauf wird abgeschlossen und sein Bericht gespeichert, dann endet das Programm.</translation>
    </message>
    <message>
        <source>The run was asked to stop (%1) after the devices were restarted: the run is reported, and then the program ends.</source>
        <translation>Der Lauf soll anhalten (%1), nachdem die Geräte neu gestartet wurden: Der Lauf wird abgeschlossen und sein Bericht gespeichert, dann endet das Programm.</translation>
    </message>
    <message>
        <source>The run is being reported (%1 again); the program ends once it is.</source>
        <translation>Der Lauf wird gerade abgeschlossen (erneut %1); das Programm endet, sobald das geschehen ist.</translation>
    </message>
</context>
<context>
    <name>ProgressLogBox</name>
    <message>
        <source> … %1 more characters</source>
        <translation> … %1 weitere Zeichen</translation>
    </message>
</context>
<context>
    <name>ProgressParser</name>
    <message>
        <source>erasing</source>
        <translation>löscht</translation>
    </message>
    <message>
        <source>writing</source>
        <translation>schreibt</translation>
    </message>
    <message>
        <source>verifying</source>
        <translation>prüft</translation>
    </message>
    <message>
        <source>programming</source>
        <translation>programmiert</translation>
    </message>
    <message>
        <source>%1 %2 %</source>
        <comment>phase and percentage</comment>
        <translation>%1 %2 %</translation>
    </message>
</context>
<context>
    <name>ProgressVerdicts</name>
    <message>
        <source>updated</source>
        <translation>aktualisiert</translation>
    </message>
    <message>
        <source>updated other version</source>
        <translation>auf andere Version aktualisiert</translation>
    </message>
    <message>
        <source>did not take</source>
        <translation>nicht übernommen</translation>
    </message>
    <message>
        <source>after power cycle</source>
        <translation>nach Aus- und Einschalten</translation>
    </message>
    <message>
        <source>version unreadable</source>
        <translation>Version unlesbar</translation>
    </message>
    <message>
        <source>not programmed</source>
        <translation>nicht programmiert</translation>
    </message>
    <message>
        <source>no firmware</source>
        <translation>keine Firmware</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>nicht gefunden</translation>
    </message>
    <message>
        <source>not verified</source>
        <translation>nicht überprüft</translation>
    </message>
    <message>
        <source>interrupted</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>timed out</source>
        <translation>Zeit überschritten</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>übersprungen</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>count and verdict</comment>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>cut off</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>not reached</source>
        <translation>nicht erreicht</translation>
    </message>
</context>
<context>
    <name>Readme</name>
    <message>
        <source>No instructions were found - cannot find </source>
        <translation>Keine Anleitung gefunden - es fehlt die Datei </translation>
    </message>
    <message>
        <source>The instructions go on beyond %1 MB; the rest is not shown.</source>
        <translation>Die Anleitung ist länger als %1 MB; der Rest wird nicht angezeigt.</translation>
    </message>
</context>
<context>
    <name>RunHistory</name>
    <message>
        <source>it is not a run report of this program</source>
        <translation>es ist kein Laufbericht dieses Programms</translation>
    </message>
    <message>
        <source>it is a symbolic link</source>
        <translation>es ist ein symbolischer Link</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>es ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>it belongs to another user (uid %1)</source>
        <translation>es gehört einem anderen Benutzer (UID %1)</translation>
    </message>
    <message>
        <source>it is larger than a report can be (%1 MiB)</source>
        <translation>es ist größer, als ein Bericht sein kann (%1 MiB)</translation>
    </message>
    <message>
        <source>it is no JSON (%1 at byte %2)</source>
        <translation>es ist kein JSON (%1 bei Byte %2)</translation>
    </message>
</context>
<context>
    <name>RunJournal</name>
    <message>
        <source>The program ended during this run, before its outcome; its log was not kept.</source>
        <translation>Das Programm endete während dieses Laufs, bevor dessen Ergebnis feststand; das Protokoll wurde nicht aufbewahrt.</translation>
    </message>
    <message>
        <source>A run started %1 in %2 was cut off: the program ended before the run did.</source>
        <translation>Ein Lauf, der %1 in %2 begann, wurde unterbrochen: Das Programm endete, bevor der Lauf abgeschlossen war.</translation>
    </message>
    <message>
        <source>%1, serial %2 was being written: it may need programming again.</source>
        <translation>%1, Seriennummer %2 wurde gerade beschrieben: Es muss eventuell erneut programmiert werden.</translation>
    </message>
    <message>
        <source>No device was being written at that moment.</source>
        <translation>In diesem Moment wurde kein Gerät beschrieben.</translation>
    </message>
    <message>
        <source>Its report: %1</source>
        <translation>Sein Bericht: %1</translation>
    </message>
    <message>
        <source>Further runs that were cut off: %1. Devices that were being written in them: %2. Their reports are in %3.</source>
        <translation>Weitere abgebrochene Läufe: %1. Geräte, die in ihnen gerade beschrieben wurden: %2. Ihre Berichte liegen in %3.</translation>
    </message>
    <message>
        <source>its name is not readable text</source>
        <translation>sein Name ist kein lesbarer Text</translation>
    </message>
    <message>
        <source>it is not a run&apos;s journal</source>
        <translation>es ist kein Journal eines Laufs</translation>
    </message>
    <message>
        <source>The journal %1 cannot be read (%2), nor be moved aside.</source>
        <translation>Das Journal %1 kann nicht gelesen werden (%2) und lässt sich auch nicht beiseitelegen.</translation>
    </message>
    <message>
        <source>The journal %1 cannot be read (%2): it was moved aside to %3.</source>
        <translation>Das Journal %1 kann nicht gelesen werden (%2): Es wurde nach %3 verschoben.</translation>
    </message>
    <message>
        <source>Its report could not be saved: %1. Its journal is kept: the next start tries again.</source>
        <translation>Sein Bericht konnte nicht gespeichert werden: %1. Sein Journal bleibt erhalten, der nächste Start versucht es erneut.</translation>
    </message>
    <message>
        <source>Further journals that cannot be read: %1.</source>
        <translation>Weitere Journale, die nicht gelesen werden können: %1.</translation>
    </message>
    <message>
        <source>%1, serial %2 was not reached: it was not programmed.</source>
        <translation>%1, Seriennummer %2 wurde nicht erreicht: Es wurde nicht programmiert.</translation>
    </message>
    <message>
        <source>it is a symbolic link</source>
        <translation>es ist ein symbolischer Link</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>es ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>it belongs to another user (uid %1)</source>
        <translation>es gehört einem anderen Benutzer (UID %1)</translation>
    </message>
    <message>
        <source>it is larger than a journal can be (%1 MiB)</source>
        <translation>es ist größer, als ein Journal sein kann (%1 MiB)</translation>
    </message>
    <message>
        <source>the journal does not name the boot it was written in</source>
        <translation>das Journal nennt nicht den Systemstart, in dem es geschrieben wurde</translation>
    </message>
    <message>
        <source>The check after the power cycle cannot be prepared (%1): a later start cannot tell whether the PCIe cards took their new firmware.</source>
        <translation>Die Prüfung nach dem Aus- und Einschalten kann nicht vorbereitet werden (%1): Ein späterer Start kann nicht feststellen, ob die PCIe-Karten ihre neue Firmware übernommen haben.</translation>
    </message>
</context>
<context>
    <name>RunLock</name>
    <message>
        <source>a symbolic link, which is never followed</source>
        <translation>ein symbolischer Link, dem nie gefolgt wird</translation>
    </message>
    <message>
        <source>a named pipe (FIFO)</source>
        <translation>eine benannte Pipe (FIFO)</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>ein Ordner</translation>
    </message>
    <message>
        <source>a character device</source>
        <translation>ein zeichenorientiertes Gerät</translation>
    </message>
    <message>
        <source>a block device</source>
        <translation>ein blockorientiertes Gerät</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>ein Socket</translation>
    </message>
    <message>
        <source>no plain file</source>
        <translation>keine einfache Datei</translation>
    </message>
    <message>
        <source>%1 is %2, not a plain file; it may have been planted there: remove it as root</source>
        <translation>%1 ist %2, keine einfache Datei; sie wurde dort womöglich untergeschoben: entfernen Sie sie als root</translation>
    </message>
    <message>
        <source>user %1 (uid %2)</source>
        <translation>Benutzer %1 (uid %2)</translation>
    </message>
    <message>
        <source>uid %1</source>
        <translation>uid %1</translation>
    </message>
    <message>
        <source>%1 does not exist and cannot be made (%2)</source>
        <translation>%1 gibt es nicht und kann nicht angelegt werden (%2)</translation>
    </message>
    <message>
        <source>: installing the velmora-firmware-update package makes it; or have an administrator make it with &quot;sudo install -m 644 /dev/null %1&quot;</source>
        <translation>: das Paket velmora-firmware-update legt sie bei der Installation an; oder lassen Sie sie von einem Administrator anlegen mit „sudo install -m 644 /dev/null %1“</translation>
    </message>
    <message>
        <source>%1 cannot be opened (%2)</source>
        <translation>%1 kann nicht geöffnet werden (%2)</translation>
    </message>
    <message>
        <source>: have an administrator make it readable by every user with &quot;sudo chmod 644 %1&quot;</source>
        <translation>: lassen Sie sie von einem Administrator für alle Benutzer lesbar machen mit „sudo chmod 644 %1“</translation>
    </message>
    <message>
        <source>%1 cannot be looked at (%2)</source>
        <translation>%1 kann nicht geprüft werden (%2)</translation>
    </message>
    <message>
        <source>%1 belongs to %2, who could remove it during another user&apos;s run: remove it as root</source>
        <translation>%1 gehört %2, der sie während des Laufs eines anderen Benutzers entfernen könnte: entfernen Sie sie als root</translation>
    </message>
    <message>
        <source>%1 keeps changing while it is opened: something else is at work on it</source>
        <translation>%1 ändert sich ständig, während sie geöffnet wird: Ein anderer Prozess verändert sie</translation>
    </message>
    <message>
        <source>process %1</source>
        <translation>Prozess %1</translation>
    </message>
    <message>
        <source>process %1, %2</source>
        <translation>Prozess %1, %2</translation>
    </message>
    <message>
        <source>%1 cannot be locked (%2)</source>
        <translation>%1 kann nicht gesperrt werden (%2)</translation>
    </message>
</context>
<context>
    <name>RunPlan</name>
    <message>
        <source>downgrade</source>
        <translation>ältere Version</translation>
    </message>
    <message>
        <source>same version</source>
        <translation>gleiche Version</translation>
    </message>
    <message>
        <source>no firmware listed</source>
        <translation>keine Firmware</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>may be programmed from the pcie set</source>
        <translation>wird ggf. aus dem pcie-Set programmiert</translation>
    </message>
</context>
<context>
    <name>RunProgress</name>
    <message>
        <source>waiting</source>
        <translation>wartet</translation>
    </message>
    <message>
        <source>preparing</source>
        <translation>wird vorbereitet</translation>
    </message>
    <message>
        <source>written</source>
        <translation>geschrieben</translation>
    </message>
    <message>
        <source>programming failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>no firmware</source>
        <translation>keine Firmware</translation>
    </message>
    <message>
        <source>not programmed</source>
        <translation>nicht programmiert</translation>
    </message>
    <message>
        <source>restarting</source>
        <translation>startet neu</translation>
    </message>
    <message>
        <source>restarted</source>
        <translation>neu gestartet</translation>
    </message>
    <message>
        <source>no output for %1 (gives up at %2)</source>
        <translation>%1 ohne Ausgabe (Abbruch bei %2)</translation>
    </message>
    <message>
        <source>no output for %1</source>
        <translation>%1 ohne Ausgabe</translation>
    </message>
    <message>
        <source>timed out</source>
        <translation>Zeit überschritten</translation>
    </message>
</context>
<context>
    <name>RunReport</name>
    <message>
        <source>Velmora firmware update: run report</source>
        <translation>Velmora Firmware-Update: Laufbericht</translation>
    </message>
    <message>
        <source>Started:  %1</source>
        <translation>Beginn:   %1</translation>
    </message>
    <message>
        <source>Ended:    %1</source>
        <translation>Ende:     %1</translation>
    </message>
    <message>
        <source>Package:  %1</source>
        <translation>Paket:    %1</translation>
    </message>
    <message>
        <source>Interrupted (the program ended during the run)</source>
        <translation>Abgebrochen (das Programm endete während des Laufs)</translation>
    </message>
    <message>
        <source>Failure (an error ended the run before its outcome)</source>
        <translation>Fehlgeschlagen (ein Fehler beendete den Lauf, bevor sein Ergebnis feststand)</translation>
    </message>
    <message>
        <source> A complete shutdown of the computer is required.</source>
        <translation> Der Computer muss vollständig heruntergefahren werden.</translation>
    </message>
    <message>
        <source>Outcome:  %1</source>
        <translation>Ergebnis: %1</translation>
    </message>
    <message>
        <source>Devices:</source>
        <translation>Geräte:</translation>
    </message>
    <message>
        <source>  none checked</source>
        <translation>  keines ausgewählt</translation>
    </message>
    <message>
        <source>    card %1, channel %2, driver %3, set folder %4, offered %5, library status %6</source>
        <translation>    Karte %1, Kanal %2, Treiber %3, Set-Ordner %4, angeboten %5, Bibliotheksstatus %6</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>none (not programmed)</source>
        <translation>keiner (nicht programmiert)</translation>
    </message>
    <message>
        <source>Log:</source>
        <translation>Protokoll:</translation>
    </message>
    <message>
        <source>the folder %1 cannot be made (%2)</source>
        <translation>der Ordner %1 kann nicht angelegt werden (%2)</translation>
    </message>
    <message>
        <source> … %1 more characters of this line were not kept</source>
        <translation> … %1 weitere Zeichen dieser Zeile wurden nicht aufbewahrt</translation>
    </message>
    <message>
        <source>%1 (planned: %2)</source>
        <translation>%1 (geplant: %2)</translation>
    </message>
    <message>
        <source>none (the call did not return)</source>
        <translation>keiner (der Aufruf kam nicht zurück)</translation>
    </message>
    <message>
        <source>Resumes:  the run started %1 (%2)</source>
        <translation>Setzt fort: den am %1 gestarteten Lauf (%2)</translation>
    </message>
    <message>
        <source>its report was not saved</source>
        <translation>sein Bericht wurde nicht gespeichert</translation>
    </message>
    <message>
        <source>    card %1, channel %2, driver %3, set folder %4, offered %5</source>
        <translation>    Karte %1, Kanal %2, Treiber %3, Set-Ordner %4, angeboten %5</translation>
    </message>
    <message>
        <source>Seal:     unsealed</source>
        <translation>Siegel:   unversiegelt</translation>
    </message>
    <message>
        <source>Seal:     SHA256SUMS %1, %2 files, not signed</source>
        <translation>Siegel:   SHA256SUMS %1, %2 Dateien, nicht signiert</translation>
    </message>
    <message>
        <source>Seal:     SHA256SUMS %1, %2 files, signed by %3</source>
        <translation>Siegel:   SHA256SUMS %1, %2 Dateien, signiert von %3</translation>
    </message>
</context>
<context>
    <name>RunReporter</name>
    <message>
        <source>The run&apos;s journal cannot be written (%1): should the program end during the run, its next start cannot say so.</source>
        <translation>Das Journal des Laufs kann nicht geschrieben werden (%1): Endet das Programm während des Laufs, kann sein nächster Start das nicht melden.</translation>
    </message>
    <message>
        <source>an unknown error</source>
        <translation>ein unbekannter Fehler</translation>
    </message>
    <message>
        <source>The devices could not be verified</source>
        <translation>Die Geräte konnten nicht überprüft werden</translation>
    </message>
    <message>
        <source>The run report could not be made</source>
        <translation>Der Laufbericht konnte nicht erstellt werden</translation>
    </message>
    <message>
        <source>Run report saved: %1 (and %2)</source>
        <translation>Laufbericht gespeichert: %1 (und %2)</translation>
    </message>
    <message>
        <source>The run report could not be saved: %1</source>
        <translation>Der Laufbericht konnte nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>the folder %1 cannot be made (%2)</source>
        <translation>der Ordner %1 kann nicht angelegt werden (%2)</translation>
    </message>
    <message>
        <source>The check after the power cycle cannot be prepared (%1): a later start cannot tell whether the PCIe cards took their new firmware.</source>
        <translation>Die Prüfung nach dem Aus- und Einschalten kann nicht vorbereitet werden (%1): Ein späterer Start kann nicht feststellen, ob die PCIe-Karten ihre neue Firmware übernommen haben.</translation>
    </message>
</context>
<context>
    <name>RunResume</name>
    <message>
        <source>%1, serial %2 is not attached now: it is left out.</source>
        <translation>%1, Seriennummer %2 ist jetzt nicht angeschlossen: Es wird ausgelassen.</translation>
    </message>
    <message>
        <source>%1, serial %2 was updated since, by the run started %3: it is left out.</source>
        <translation>%1, Seriennummer %2 wurde inzwischen vom am %3 gestarteten Lauf aktualisiert: Es wird ausgelassen.</translation>
    </message>
    <message>
        <source>The run used the package %1; they are updated from this one, %2.</source>
        <translation>Der Lauf verwendete das Paket %1; sie werden aus diesem aktualisiert, %2.</translation>
    </message>
</context>
<context>
    <name>RunSummary</name>
    <message>
        <source>%1, serial %2: %3 → %4, %5</source>
        <translation>%1, Seriennummer %2: %3 → %4, %5</translation>
    </message>
    <message>
        <source>Summary: no device was checked.</source>
        <translation>Zusammenfassung: Es war kein Gerät ausgewählt.</translation>
    </message>
    <message>
        <source>Summary:</source>
        <translation>Zusammenfassung:</translation>
    </message>
</context>
<context>
    <name>SealList</name>
    <message>
        <source>its name holds a line break</source>
        <translation>sein Name enthält einen Zeilenumbruch</translation>
    </message>
    <message>
        <source>its name holds a backslash</source>
        <translation>sein Name enthält einen Backslash</translation>
    </message>
    <message>
        <source>its name is not UTF-8 text</source>
        <translation>sein Name ist kein UTF-8-Text</translation>
    </message>
    <message>
        <source>it is not a path inside the package</source>
        <translation>es ist kein Pfad innerhalb des Pakets</translation>
    </message>
    <message>
        <source>line %1 is empty</source>
        <translation>Zeile %1 ist leer</translation>
    </message>
    <message>
        <source>line %1 is not a sha256sum line</source>
        <translation>Zeile %1 ist keine sha256sum-Zeile</translation>
    </message>
    <message>
        <source>line %1 names %2: %3</source>
        <translation>Zeile %1 nennt %2: %3</translation>
    </message>
    <message>
        <source>line %1 lists %2 a second time</source>
        <translation>Zeile %1 führt %2 ein zweites Mal auf</translation>
    </message>
</context>
<context>
    <name>SessionBus</name>
    <message>
        <source>The desktop is not told of the run: the session bus did not answer within %1 s (%2).</source>
        <translation>Der Desktop erfährt nichts vom Lauf: Der Sitzungsbus hat nicht innerhalb von %1 s geantwortet (%2).</translation>
    </message>
</context>
<context>
    <name>ShutdownInhibitor</name>
    <message>
        <source>there is no system bus (%1)</source>
        <translation>es gibt keinen Systembus (%1)</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>nicht verbunden</translation>
    </message>
    <message>
        <source>systemd-logind did not take the lock (%1)</source>
        <translation>systemd-logind hat die Sperre nicht angenommen (%1)</translation>
    </message>
    <message>
        <source>systemd-logind handed out no lock</source>
        <translation>systemd-logind hat keine Sperre ausgegeben</translation>
    </message>
    <message>
        <source>Programming 1 device</source>
        <translation>1 Gerät wird programmiert</translation>
    </message>
    <message>
        <source>Programming %1 devices</source>
        <translation>%1 Geräte werden programmiert</translation>
    </message>
    <message>
        <source>no reason given</source>
        <translation>ohne Angabe eines Grundes</translation>
    </message>
    <message>
        <source>the system bus did not answer within %1 s (%2)</source>
        <translation>der Systembus hat nicht innerhalb von %1 s geantwortet (%2)</translation>
    </message>
</context>
<context>
    <name>TDocumentOpener</name>
    <message>
        <source>%1 cannot be opened: it is not a file.</source>
        <translation>%1 lässt sich nicht öffnen: Es ist keine Datei.</translation>
    </message>
    <message>
        <source>%1 cannot be found. Make sure that the file is there, then try again.</source>
        <translation>%1 wurde nicht gefunden. Prüfen Sie, ob die Datei vorhanden ist, und versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>Velmora Firmware update</source>
        <translation>Velmora Firmware-Update</translation>
    </message>
    <message>
        <source>Readme</source>
        <translation>Anleitung</translation>
    </message>
    <message>
        <source>Select Devices</source>
        <translation>Geräte auswählen</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>Firmware aktualisieren</translation>
    </message>
    <message>
        <source>&lt;&lt; &amp;Back</source>
        <translation>&lt;&lt; &amp;Zurück</translation>
    </message>
    <message>
        <source>&amp;Next &gt;&gt;</source>
        <translation>&amp;Weiter &gt;&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Goes back to the previous page</source>
        <translation>Geht zur vorigen Seite zurück</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Goes on to the next page</source>
        <translation>Geht zur nächsten Seite</translation>
    </message>
    <message>
        <source>Closes the program</source>
        <translation>Schließt das Programm</translation>
    </message>
    <message>
        <source>None of the devices left undone is attached now.</source>
        <translation>Keines der Geräte, die nicht fertig wurden, ist jetzt angeschlossen.</translation>
    </message>
    <message>
        <source>Update Them Again checks the devices that the run started %1 left undone, on the device page.</source>
        <translation>„Erneut aktualisieren“ wählt auf der Geräteseite die Geräte aus, die der am %1 gestartete Lauf nicht fertig programmiert hat.</translation>
    </message>
    <message>
        <source>Update Them Again checks them on the device page.</source>
        <translation>„Erneut aktualisieren“ wählt sie auf der Geräteseite aus.</translation>
    </message>
    <message>
        <source>Update Them Again</source>
        <translation>Erneut aktualisieren</translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation>Nicht jetzt</translation>
    </message>
</context>
<context>
    <name>TPastRunsDialog</name>
    <message>
        <source>Past Runs of %1</source>
        <translation>Frühere Läufe von %1</translation>
    </message>
    <message>
        <source>The run reports in %1 cannot be read: %2</source>
        <translation>Die Laufberichte in %1 können nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>No saved run in %1 took %2.</source>
        <translation>Kein gespeicherter Lauf in %1 hat %2 bearbeitet.</translation>
    </message>
    <message>
        <source>The runs that took %1, newest first, from %2:</source>
        <translation>Die Läufe, die %1 bearbeitet haben, der neueste zuerst, aus %2:</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Begonnen</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Geräteergebnis</translation>
    </message>
    <message>
        <source>Past runs</source>
        <translation>Frühere Läufe</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>nicht lesbar</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>The report %1 cannot be read: %2</source>
        <translation>Der Bericht %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 → %2</source>
        <translation>%1 → %2</translation>
    </message>
    <message>
        <source>Package: %1</source>
        <translation>Paket: %1</translation>
    </message>
    <message>
        <source>Run started %1, %2: firmware %3, %4</source>
        <translation>Lauf begonnen %1, %2: Firmware %3, %4</translation>
    </message>
    <message>
        <source>success</source>
        <translation>erfolgreich</translation>
    </message>
    <message>
        <source>failure</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>interrupted</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>No saved run in %1 that can be read took %2. The reports below cannot be read, and may hold it.</source>
        <translation>Kein lesbarer gespeicherter Lauf in %1 hat %2 bearbeitet. Die Berichte unten können nicht gelesen werden und könnten es enthalten.</translation>
    </message>
    <message>
        <source>The run started %1 was cut off and left this device undone. Update Them Again checks the devices it left undone on the device page.</source>
        <translation>Der am %1 gestartete Lauf wurde abgebrochen und hat dieses Gerät nicht fertig programmiert. „Erneut aktualisieren“ wählt auf der Geräteseite die Geräte aus, die er nicht fertig programmiert hat.</translation>
    </message>
    <message>
        <source>&amp;Update Them Again</source>
        <translation>&amp;Erneut aktualisieren</translation>
    </message>
</context>
<context>
    <name>TReadmePage</name>
    <message>
        <source>Firmware Update Instructions</source>
        <translation>Anleitung zum Firmware-Update</translation>
    </message>
    <message>
        <source>Open &amp;Package Folder...</source>
        <translation>&amp;Paketordner öffnen...</translation>
    </message>
    <message>
        <source>Instructions</source>
        <translation>Anleitung</translation>
    </message>
    <message>
        <source>The firmware package&apos;s instructions, from its readme.txt</source>
        <translation>Die Anleitung des Firmware-Pakets, aus seiner readme.txt</translation>
    </message>
    <message>
        <source>The folder %1 is not a firmware package: it holds neither readme.txt nor a firmware set.</source>
        <translation>Der Ordner %1 ist kein Firmware-Paket: Er enthält weder eine readme.txt noch ein Firmware-Set.</translation>
    </message>
    <message>
        <source>Open Package Folder</source>
        <translation>Paketordner öffnen</translation>
    </message>
    <message>
        <source>The folder %1 cannot be opened: %2</source>
        <translation>Der Ordner %1 kann nicht geöffnet werden: %2</translation>
    </message>
</context>
<context>
    <name>TRunTable</name>
    <message>
        <source>Devices of the run</source>
        <translation>Geräte des Laufs</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Seriennr.</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Remark</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Zustand</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Progress of %1</source>
        <translation>Fortschritt von %1</translation>
    </message>
    <message>
        <source>Each checked device with its firmware now and the firmware offered, its state during the run and its result after it</source>
        <translation>Jedes ausgewählte Gerät mit seiner jetzigen und der angebotenen Firmware, seinem Zustand während des Laufs und seinem Ergebnis danach</translation>
    </message>
    <message>
        <source>%1, serial %2, firmware %3, %4</source>
        <translation>%1, Seriennummer %2, Firmware %3, %4</translation>
    </message>
    <message>
        <source>%1, serial %2, firmware %3 (%4), %5</source>
        <translation>%1, Seriennummer %2, Firmware %3 (%4), %5</translation>
    </message>
</context>
<context>
    <name>TSelectDevicesPage</name>
    <message>
        <source>Devices</source>
        <translation>Geräte</translation>
    </message>
    <message>
        <source>The attached devices. The checked devices are updated; Space checks or unchecks the current device, and the Menu key opens its commands.</source>
        <translation>Die angeschlossenen Geräte. Die ausgewählten Geräte werden aktualisiert; die Leertaste wählt das aktuelle Gerät aus oder ab, die Menütaste öffnet seine Befehle.</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Card number</source>
        <translation>Kartennummer</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>Firmware version</source>
        <translation>Firmware-Version</translation>
    </message>
    <message>
        <source>New firmware version</source>
        <translation>Neue Firmware</translation>
    </message>
    <message>
        <source>Release notes</source>
        <translation>Hinweise</translation>
    </message>
    <message>
        <source>The following Velmora Hardware is available:</source>
        <translation>Die folgende Velmora-Hardware ist verfügbar:</translation>
    </message>
    <message>
        <source>Right click device for more options.</source>
        <translation>Ein Rechtsklick auf ein Gerät zeigt weitere Optionen.</translation>
    </message>
    <message>
        <source>Select the device(s) you want to update, and click the Next button.</source>
        <translation>Wählen Sie die zu aktualisierenden Geräte aus und klicken Sie auf Weiter.</translation>
    </message>
    <message>
        <source>View release notes</source>
        <translation>Versionshinweise anzeigen</translation>
    </message>
    <message>
        <source>Flash LEDs</source>
        <translation>LEDs blinken lassen</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Neu lesen</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Alle</translation>
    </message>
    <message>
        <source>Select N&amp;one</source>
        <translation>&amp;Keine</translation>
    </message>
    <message>
        <source>Reads the attached devices again (F5)</source>
        <translation>Liest die angeschlossenen Geräte neu ein (F5)</translation>
    </message>
    <message>
        <source>Checks every device (Ctrl+A)</source>
        <translation>Wählt alle Geräte aus (Strg+A)</translation>
    </message>
    <message>
        <source>Unchecks every device</source>
        <translation>Wählt alle Geräte ab</translation>
    </message>
    <message>
        <source>%1, serial %2, firmware %3, no new firmware in the package</source>
        <translation>%1, Seriennummer %2, Firmware %3, keine neue Firmware im Paket</translation>
    </message>
    <message>
        <source>%1, serial %2, firmware %3, offered %4</source>
        <translation>%1, Seriennummer %2, Firmware %3, angeboten %4</translation>
    </message>
    <message>
        <source>The release notes %1 cannot be shown: no program is set up to open documents on this desktop. Install xdg-utils, or open the file with a text editor.</source>
        <translation>Die Versionshinweise %1 können nicht angezeigt werden: Auf diesem Desktop ist kein Programm zum Öffnen von Dokumenten eingerichtet. Installieren Sie xdg-utils oder öffnen Sie die Datei mit einem Texteditor.</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>No new firmware can be offered: %1.</source>
        <translation>Es kann keine neue Firmware angeboten werden: %1.</translation>
    </message>
    <message>
        <source>Selecting a device also checks or unchecks it: a click on a device that is not selected, the arrow keys, Shift or Ctrl. Space checks or unchecks the current device.
F5 and Ctrl+A work on every page, also in the text boxes. F5 reads the list again with every device unchecked, which empties the update plan; Ctrl+A checks every device, during a run too, which then programs them as well.
After a failed run in which a device was programmed, Back and Start Upgrade stay disabled: close the program and start it again.</source>
        <translation>Das Markieren eines Geräts wählt es zugleich aus oder ab: ein Klick auf ein nicht markiertes Gerät, die Pfeiltasten, Umschalt oder Strg. Die Leertaste wählt das aktuelle Gerät aus oder ab.
F5 und Strg+A wirken auf jeder Seite, auch in den Textfeldern. F5 liest die Liste neu ein und wählt dabei alle Geräte ab, was den Update-Plan leert; Strg+A wählt jedes Gerät aus, auch während eines Laufs, der sie dann ebenfalls programmiert.
Nach einem fehlgeschlagenen Lauf, in dem ein Gerät programmiert wurde, bleiben Zurück und Update starten gesperrt: Schließen Sie das Programm und starten Sie es neu.</translation>
    </message>
    <message>
        <source>Past Runs...</source>
        <translation>Frühere Läufe...</translation>
    </message>
</context>
<context>
    <name>TUpdatePage</name>
    <message>
        <source>&amp;Start Upgrade</source>
        <translation>Update &amp;starten</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Programs every checked device, one after the other</source>
        <translation>Programmiert jedes ausgewählte Gerät, eines nach dem anderen</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>The devices&apos; progress while they are programmed; its context menu saves it</source>
        <translation>Der Fortschritt der Geräte beim Programmieren; das Kontextmenü speichert das Protokoll</translation>
    </message>
    <message>
        <source>Save Log &amp;As...</source>
        <translation>Protokoll speichern &amp;unter...</translation>
    </message>
    <message>
        <source>Ready to start programming...</source>
        <translation>Bereit zum Programmieren...</translation>
    </message>
    <message>
        <source>No devices are selected.</source>
        <translation>Es sind keine Geräte ausgewählt.</translation>
    </message>
    <message>
        <source>Save Log As</source>
        <translation>Protokoll speichern unter</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Textdateien (*.txt)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>The log could not be saved: %1</source>
        <translation>Das Protokoll konnte nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>Device %1 of %2, %3:%4 elapsed</source>
        <translation>Gerät %1 von %2, Laufzeit %3:%4</translation>
    </message>
    <message>
        <source>1 device</source>
        <translation>1 Gerät</translation>
    </message>
    <message>
        <source>%1 devices</source>
        <translation>%1 Geräte</translation>
    </message>
    <message>
        <source>Progress of the run</source>
        <translation>Fortschritt des Laufs</translation>
    </message>
    <message>
        <source>Programmed %1 of %2, %3:%4 elapsed</source>
        <translation>%1 von %2 programmiert, %3:%4 vergangen</translation>
    </message>
    <message>
        <source>Not started: the package&apos;s seal does not allow it.</source>
        <translation>Nicht gestartet: Das Siegel des Pakets lässt es nicht zu.</translation>
    </message>
</context>
<context>
    <name>UpdatePlan</name>
    <message>
        <source>update</source>
        <translation>aktualisieren</translation>
    </message>
    <message>
        <source>update to %1</source>
        <translation>auf %1 aktualisieren</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>übersprungen</translation>
    </message>
    <message>
        <source>not named</source>
        <translation>nicht genannt</translation>
    </message>
    <message>
        <source>Plan</source>
        <translation>Plan</translation>
    </message>
</context>
<context>
    <name>Verification</name>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>updated</source>
        <translation>aktualisiert</translation>
    </message>
    <message>
        <source>updated, but not to the version offered (%1)</source>
        <translation>aktualisiert, aber nicht auf die angebotene Version (%1)</translation>
    </message>
    <message>
        <source>did not take (%1 offered)</source>
        <translation>nicht übernommen (%1 angeboten)</translation>
    </message>
    <message>
        <source>takes effect after a power cycle</source>
        <translation>wirkt nach dem Aus- und Einschalten</translation>
    </message>
    <message>
        <source>programmed, but its firmware version cannot be read</source>
        <translation>programmiert, aber seine Firmware-Version kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>not programmed: the run was stopped</source>
        <translation>nicht programmiert: Der Lauf wurde angehalten</translation>
    </message>
    <message>
        <source>not programmed because an earlier device failed</source>
        <translation>nicht programmiert, weil ein vorheriges Gerät fehlgeschlagen ist</translation>
    </message>
    <message>
        <source>not programmed</source>
        <translation>nicht programmiert</translation>
    </message>
    <message>
        <source>no firmware in this package</source>
        <translation>keine Firmware in diesem Paket</translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation>fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>failed (status %1)</source>
        <translation>fehlgeschlagen (Status %1)</translation>
    </message>
    <message>
        <source>not found after the restart</source>
        <translation>nach dem Neustart nicht gefunden</translation>
    </message>
    <message>
        <source>not verified: the device list could not be read after the run</source>
        <translation>nicht überprüft: Die Geräteliste konnte nach dem Lauf nicht gelesen werden</translation>
    </message>
    <message>
        <source>interrupted while programming: may need programming again</source>
        <translation>beim Programmieren abgebrochen: muss eventuell erneut programmiert werden</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>übersprungen</translation>
    </message>
    <message>
        <source>already up to date</source>
        <translation>bereits aktuell</translation>
    </message>
    <message>
        <source>skipped: the package offers an older version (%1)</source>
        <translation>übersprungen: Das Paket bietet eine ältere Version an (%1)</translation>
    </message>
    <message>
        <source>skipped: no firmware in this package</source>
        <translation>übersprungen: keine Firmware in diesem Paket</translation>
    </message>
    <message>
        <source>skipped: its firmware version cannot be read</source>
        <translation>übersprungen: Seine Firmware-Version kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>skipped: excluded</source>
        <translation>übersprungen: ausgeschlossen</translation>
    </message>
    <message>
        <source>timed out: the device&apos;s state is unknown</source>
        <translation>Zeit überschritten: Der Zustand des Geräts ist unbekannt</translation>
    </message>
    <message>
        <source>failed (status %1): %2</source>
        <translation>fehlgeschlagen (Status %1): %2</translation>
    </message>
    <message>
        <source>programmed, not verified: the run was cut off before its check</source>
        <translation>programmiert, nicht geprüft: Der Lauf brach vor seiner Prüfung ab</translation>
    </message>
    <message>
        <source>not reached: the run was cut off</source>
        <translation>nicht erreicht: Der Lauf brach ab</translation>
    </message>
</context>
</TS>
