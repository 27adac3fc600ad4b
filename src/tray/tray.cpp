#include "tray/tray.h"

#include <chrono>
#include <cstdio>

#include "base/desktop.h"

namespace gt {

namespace {

struct visibilityRow {
  State state;
  menuVisibility shown;
};

// Filled once; a pause can only be changed after turning on again, and the
// program can only be closed while it is off.
constexpr visibilityRow kVisibility[] = {
    {StateStarting, {true, false, true, false}},  {StateRecording, {true, false, true, false}},
    {StatePaused, {false, true, true, false}},    {StateRetrying, {true, false, true, false}},
    {StateDiskFull, {true, false, true, false}},  {StateIdle, {true, false, true, false}},
    {StateOff, {false, true, false, true}},        {StateLocked, {true, false, true, false}},
    {StateAsleep, {true, false, true, false}},   {StatePrivate, {true, false, true, false}},
    {StateErasing, {true, false, true, false}},   {StateRulesUnreadable, {true, false, true, false}},
};

// The date after t's date, as YYYY-MM-DD; counted in calendar days so that a
// change of the clock for daylight saving does not move it.
std::string nextDate(const Time& t) {
  const Civil c = civil(t);
  int64_t y = 0;
  unsigned m = 0, d = 0;
  civilFromDays(daysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day)) + 1, y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
  return buf;
}

// The menu entries that the status callback and the click task act on.
struct menuItems {
  MenuItem status = kNoItem;
  MenuItem pause15 = kNoItem, pause60 = kNoItem, pauseMorning = kNoItem;
  MenuItem turnOn = kNoItem, turnOff = kNoItem;
  MenuItem microphone = kNoItem, folder = kNoItem, report = kNoItem, settings = kNoItem, quit = kNoItem;
  MenuItem week = kNoItem, search = kNoItem;
  MenuItem erase15 = kNoItem, erase60 = kNoItem, eraseToday = kNoItem;
};

struct menuActions {
  std::function<void()> showReport;
  std::function<void(EraseChoice)> erase;
  std::function<void()> showSettings;
  DayPages days;
};

void showIf(TrayHost& tray, MenuItem item, bool shown) {
  if (shown) {
    tray.show(item);
  } else {
    tray.hide(item);
  }
}

// One click's action, on the tray's task: each runs to its end before the
// menu can be opened again. None waits for the encoder: the supervision loop
// acts on the change.
void takeClick(Recorder& recorder, Desktop& desktop, TrayHost& tray, const menuItems& items,
               const menuActions& actions, MenuItem item) {
  if (item == items.pause15) {
    recorder.PauseFor(std::chrono::minutes(15));
  } else if (item == items.pause60) {
    recorder.PauseFor(std::chrono::hours(1));
  } else if (item == items.pauseMorning) {
    recorder.PauseUntil(nextMorning(recorder.clock().now()));
  } else if (item == items.turnOn) {
    recorder.TurnOn("pelo menu");
  } else if (item == items.turnOff) {
    recorder.TurnOff("(desligado pela pessoa)");
  } else if (item == items.microphone) {
    const bool ticked = !tray.checked(items.microphone);
    tray.setChecked(items.microphone, ticked);
    recorder.SetMicrophone(ticked);
  } else if (item == items.folder) {
    desktop.openFolder(recorder.folder());
  } else if (item == items.report) {
    if (actions.showReport) actions.showReport();
  } else if (item == items.erase15 || item == items.erase60 || item == items.eraseToday) {
    const EraseChoice choice = item == items.erase15   ? EraseChoice::Last15Minutes
                               : item == items.erase60 ? EraseChoice::LastHour
                                                       : EraseChoice::Today;
    if (actions.erase) actions.erase(choice);
  } else if (item == items.week) {
    if (actions.days.showWeek) actions.days.showWeek();
  } else if (item == items.search) {
    if (actions.days.search) actions.days.search();
  } else if (item == items.settings) {
    if (actions.showSettings) actions.showSettings();
  } else if (item == items.quit) {
    tray.quit();
  }
}

}  // namespace

menuVisibility visibilityFor(State state) {
  for (const visibilityRow& row : kVisibility) {
    if (row.state == state) return row.shown;
  }
  return menuVisibility{};
}

Icon iconFor(State state) {
  switch (state) {
    case StateRecording: return Icon::Recording;
    case StatePaused: return Icon::Paused;
    case StateOff: return Icon::Off;
    default: return Icon::Neutral;
  }
}

std::string statusText(const Status& status, const Time& now) {
  switch (status.state) {
    case StateRecording:
      return (status.Microphone ? "Gravando a tela e o microfone desde " : "Gravando a tela desde ") +
             formatHourMinute(status.Since);
    case StatePaused: return "Pausado até " + untilText(status.Until, now);
    case StateRetrying: return "Esperando a tela voltar";
    case StateDiskFull: return "Parado: o disco está quase cheio";
    case StateIdle: return "Parado: sem uso desde " + formatHourMinute(status.Since);
    case StateOff: return "Desligado desde " + sinceText(status.Since, now);
    case StateLocked: return "Parado: tela bloqueada";
    case StateAsleep: return "Parado: computador em suspensão";
    case StatePrivate: return "Parado: janela privada";
    case StateErasing: return "Parado: apagando o que você pediu";
    case StateRulesUnreadable: return "Parado: as regras de privacidade do config.json não puderam ser lidas";
    default: return "";
  }
}

std::string untilText(const Time& t, const Time& now) {
  const std::string day = today(t);
  if (day == today(now)) return formatHourMinute(t);
  if (day == nextDate(now)) return "amanhã às " + formatHourMinute(t);
  return formatDayMonthHourMinute(t);
}

std::string sinceText(const Time& t, const Time& now) {
  if (today(t) == today(now)) return formatHourMinute(t);
  return formatDayMonthHourMinute(t);
}

void announceChange(State previous, const Status& status, const Time& now, Desktop& desktop) {
  if (previous == status.state) return;
  // Also at start: the person would otherwise take a quiet icon for one
  // that records.
  if (status.state == StateRulesUnreadable) {
    desktop.showNotification("Gravação parada", "As regras de privacidade do config.json não puderam ser lidas. "
                                                "Corrija o arquivo, ou abra Configurações… no ícone e clique em Salvar.");
    return;
  }
  if (previous == StateStarting) return;
  switch (status.state) {
    case StateRecording:
      // Only a return from the person's own pause or off; the loop's own
      // stops (retrying, idle, disk) end without a word.
      if (previous == StatePaused || previous == StateOff) {
        desktop.showNotification("Voltou a gravar", std::string("O Gravador Tavu está gravando ") +
                                                        (status.Microphone ? "a tela e o microfone" : "a tela") +
                                                         ".");
      }
      return;
    case StatePaused:
      desktop.showNotification("Pausado até " + untilText(status.Until, now),
                                "Ele volta a gravar sozinho nessa hora.");
      return;
    case StateOff:
      desktop.showNotification("Gravação desligada",
                                "Para voltar a gravar, use Ligar agora no ícone perto do relógio.");
      return;
    default: return;
  }
}

std::unique_ptr<Tray> startTray(Recorder& recorder, Desktop& desktop, TrayHost& tray,
                                const std::function<void()>& startLoop, std::function<void()> showReport,
                                std::function<void(EraseChoice)> erase, std::function<void()> showSettings,
                                DayPages days) {
  tray.setIcon(iconBytes(Icon::Neutral));
  tray.setTooltip("Gravador Tavu");

  menuItems items;
  items.status = tray.addItem("Iniciando", "");
  tray.disable(items.status);
  tray.addSeparator();
  items.pause15 = tray.addItem("Pausar 15 minutos", "");
  items.pause60 = tray.addItem("Pausar 1 hora", "");
  items.pauseMorning = tray.addItem("Pausar até amanhã às 8h", "");
  items.turnOn = tray.addItem("Ligar agora", "");
  items.turnOff = tray.addItem("Desligar", "Fica desligado até você ligar, mesmo reiniciando o computador");
  tray.addSeparator();
  items.microphone = tray.addCheckbox("Gravar o microfone", "", recorder.MicrophoneEnabled());
  items.folder = tray.addItem("Abrir a pasta das gravações", "");
  items.report = tray.addItem("Ver o relatório de hoje", "");
  items.week = tray.addItem("Ver a semana", "");
  items.search = tray.addItem("Procurar…", "Procura nos títulos das janelas e nos programas de todos os dias");
  const MenuItem eraseMenu = tray.addSubmenu("Apagar…");
  items.erase15 = tray.addSubmenuItem(eraseMenu, "Os últimos 15 minutos");
  items.erase60 = tray.addSubmenuItem(eraseMenu, "A última hora");
  items.eraseToday = tray.addSubmenuItem(eraseMenu, "Tudo de hoje");
  items.settings = tray.addItem("Configurações…", "");
  items.quit = tray.addItem("Fechar o Gravador", "Ele abre de novo no próximo login, desligado");
  tray.hide(items.quit);

  // The previous state is the callback's own: only the supervision loop's
  // task calls it, so it needs no lock.
  recorder.setOnStatus([&recorder, &desktop, &host = tray, items, previous = StateStarting](const Status& status) mutable {
    const Time now = recorder.clock().now();
    const menuVisibility shown = visibilityFor(status.state);
    showIf(host, items.pause15, shown.pause);
    showIf(host, items.pause60, shown.pause);
    showIf(host, items.pauseMorning, shown.pause);
    showIf(host, items.turnOn, shown.turnOn);
    showIf(host, items.turnOff, shown.turnOff);
    showIf(host, items.quit, shown.quit);
    // The settings window may have changed the microphone; a change of it
    // always brings a report.
    host.setChecked(items.microphone, recorder.MicrophoneEnabled());
    const std::string text = statusText(status, now);
    host.setIcon(iconBytes(iconFor(status.state)));
    host.setTitle(items.status, text);
    host.setTooltip("Gravador Tavu: " + text);
    announceChange(previous, status, now, desktop);
    previous = status.state;
  });

  tray.onClick([&recorder, &desktop, &tray, items,
                actions = menuActions{std::move(showReport), std::move(erase), std::move(showSettings),
                                      std::move(days)}](MenuItem item) {
    takeClick(recorder, desktop, tray, items, actions, item);
  });
  auto owner = std::make_unique<Tray>(tray);
  if (startLoop) startLoop();
  return owner;
}

}  // namespace gt
