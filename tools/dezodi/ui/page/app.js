// The settings page: everything it shows is a document of `dezodi --json`
// (through /api/...), every change one of the tool's commands.
"use strict";

const WORDS = {
  "en-US": {
    title: "Power settings", skip: "Skip to the settings",
    live: "Updates itself when the settings change elsewhere.",
    schemes: "Schemes", settings: "Settings", active: "active", view: "Show",
    makeActive: "Make active", viewing: "shown below",
    legendDraft: "changed here, not stored yet",
    legendPending: "stored for you, the host gets it after Apply",
    legendDiffers: "not the default (hover or focus for the default)",
    apply: "Apply", discard: "Discard changes", resetScheme: "Reset scheme to defaults",
    setting: "Setting", ac: "Plugged in", dc: "On battery", host: "The host gets now",
    reset: "Reset", resetOne: "Reset to defaults", on: "On", loading: "loading…",
    pending: "pending", commands: "Command records the host gets",
    compare: "Two schemes side by side", left: "Left", right: "Right",
    differs: "differs", same: "same",
    defaultIs: "Default", from: "from", line: "line",
    applied: "Applied: the host gets these settings now.",
    stored: "Stored for you; Apply makes it the host's.",
    resetDone: "Back to the defaults for you; Apply makes them the host's.",
    madeActive: "The active scheme is now", nothing: "No changes to apply.",
    records: "records", listStored: "stored list", listGenerated: "generated from the settings",
    failed: "The request failed", changedElsewhere: "Changed elsewhere; shown now.",
    noSchemes: "No schemes.",
  },
  "de-DE": {
    title: "Energieeinstellungen", skip: "Zu den Einstellungen springen",
    live: "Aktualisiert sich selbst, wenn die Einstellungen anderswo geändert werden.",
    schemes: "Energieschemas", settings: "Einstellungen", active: "aktiv", view: "Zeigen",
    makeActive: "Aktivieren", viewing: "unten gezeigt",
    legendDraft: "hier geändert, noch nicht gespeichert",
    legendPending: "für Sie gespeichert, der Host erhält es nach Übernehmen",
    legendDiffers: "nicht der Standard (Zeigen oder Fokus für den Standard)",
    apply: "Übernehmen", discard: "Änderungen verwerfen",
    resetScheme: "Schema auf Standard zurücksetzen",
    setting: "Einstellung", ac: "Netzbetrieb", dc: "Akkubetrieb", host: "Der Host erhält jetzt",
    reset: "Zurücksetzen", resetOne: "Auf Standard zurücksetzen", on: "Ein", loading: "lädt…",
    pending: "ausstehend", commands: "Befehlsdatensätze, die der Host erhält",
    compare: "Zwei Schemas nebeneinander", left: "Links", right: "Rechts",
    differs: "verschieden", same: "gleich",
    defaultIs: "Standard", from: "aus", line: "Zeile",
    applied: "Übernommen: Der Host erhält diese Einstellungen jetzt.",
    stored: "Für Sie gespeichert; Übernehmen gibt es dem Host.",
    resetDone: "Für Sie auf Standard zurückgesetzt; Übernehmen gibt es dem Host.",
    madeActive: "Aktives Schema ist jetzt", nothing: "Keine Änderungen zu übernehmen.",
    records: "Datensätze", listStored: "gespeicherte Liste",
    listGenerated: "aus den Einstellungen erzeugt",
    failed: "Die Anfrage ist fehlgeschlagen",
    changedElsewhere: "Anderswo geändert; jetzt gezeigt.", noSchemes: "Keine Schemas.",
  },
  "ja-JP": {
    title: "電源設定", skip: "設定へ移動",
    live: "ほかの場所で設定が変わると自動で更新されます。",
    schemes: "電源プラン", settings: "設定", active: "有効", view: "表示",
    makeActive: "有効にする", viewing: "下に表示中",
    legendDraft: "ここで変更、未保存", legendPending: "保存済み、適用するとホストに反映",
    legendDiffers: "既定値と異なる (ポイントまたはフォーカスで既定値を表示)",
    apply: "適用", discard: "変更を破棄", resetScheme: "プランを既定値に戻す",
    setting: "設定", ac: "電源に接続", dc: "バッテリー駆動", host: "ホストが現在受け取る値",
    reset: "リセット", resetOne: "既定値に戻す", on: "オン", loading: "読み込み中…",
    pending: "保留中", commands: "ホストが受け取るコマンドレコード",
    compare: "2 つのプランを並べて比較", left: "左", right: "右",
    differs: "異なる", same: "同じ",
    defaultIs: "既定値", from: "出典", line: "行",
    applied: "適用しました。ホストは現在この設定を受け取ります。",
    stored: "保存しました。適用するとホストに反映されます。",
    resetDone: "既定値に戻しました。適用するとホストに反映されます。",
    madeActive: "有効なプラン:", nothing: "適用する変更はありません。",
    records: "レコード", listStored: "保存済みリスト", listGenerated: "設定から生成",
    failed: "要求に失敗しました", changedElsewhere: "ほかの場所で変更されました。",
    noSchemes: "プランがありません。",
  },
};

const LANGUAGE = WORDS[document.documentElement.lang] ? document.documentElement.lang : "en-US";
function t(key) {
  return (WORDS[LANGUAGE] && WORDS[LANGUAGE][key]) || WORDS["en-US"][key] || key;
}

const PAGE_TOKEN = document.querySelector('meta[name="dezodi-page-token"]').content;
const POLL_MS = 1000;

const state = {
  schemes: [],
  active: null,
  viewed: null,       // the scheme shown in the settings table
  status: null,       // its status document
  statusText: "",
  diff: new Map(),    // "id/index" -> a diff value
  choices: new Map(), // id -> the choices of its show document
  drafts: new Map(),  // id -> [values] changed here, not stored
  busy: 0,
  compare: { a: null, b: null },
};

function el(tag, attrs, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs || {})) {
    if (value === null || value === undefined || value === false) continue;
    if (key === "class") node.className = value;
    else if (key === "text") node.textContent = value;
    else if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
    else node.setAttribute(key, value === true ? "" : value);
  }
  for (const child of children) {
    if (child === null || child === undefined) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

// ---- talking to the tool

async function api(method, name, data) {
  let url = "/api/" + name;
  const init = { method, headers: {}, credentials: "same-origin", cache: "no-store" };
  if (method === "GET") {
    const query = new URLSearchParams();
    for (const [key, value] of Object.entries(data || {})) {
      if (value !== null && value !== undefined) query.set(key, String(value));
    }
    if ([...query].length) url += "?" + query;
  } else {
    init.headers["Content-Type"] = "application/json";
    init.headers["X-Dezodi-Token"] = PAGE_TOKEN;
    init.body = JSON.stringify(data || {});
  }
  let response;
  try {
    response = await fetch(url, init);
  } catch (error) {
    return { ok: false, status: 0, doc: { errors: [t("failed") + ": " + error.message] } };
  }
  let doc;
  const text = await response.text();
  try {
    doc = JSON.parse(text);
  } catch (error) {
    doc = { errors: [text.trim() || t("failed") + " (" + response.status + ")"] };
  }
  return { ok: response.ok, status: response.status, doc };
}

// ---- messages: the tool's warnings and errors, as it words them

function messageItem(kind, text) {
  // `dezodi ...` in the tool's messages is a command to run: shown as code.
  const item = el("li", { class: kind });
  const parts = String(text).split("`");
  parts.forEach((part, i) => item.append(i % 2 ? el("code", { text: part }) : part));
  return item;
}

function showMessages(docs, notice) {
  const box = document.getElementById("messages");
  box.replaceChildren();
  const list = el("ul");
  if (notice) list.append(messageItem("notice", notice));
  for (const doc of docs) {
    for (const e of doc.errors || []) list.append(messageItem("error", e));
    for (const w of doc.warnings || []) list.append(messageItem("warning", w));
  }
  if (list.children.length) box.append(list);
}

// ---- schemes

function schemeLabel(s) {
  return (s.name || "") + " (" + s.scheme + ")";
}

function renderSchemes() {
  const list = document.getElementById("schemes");
  // The list is made anew: focus goes back to the same scheme's button.
  const focused = list.contains(document.activeElement) ? document.activeElement.id : null;
  list.replaceChildren();
  if (!state.schemes.length) list.append(el("li", { text: t("noSchemes") }));
  for (const s of state.schemes) {
    const viewed = s.scheme === state.viewed;
    const item = el("li", { class: "scheme" + (s.active ? " is-active" : "") + (viewed ? " is-viewed" : ""),
                            "data-scheme": s.scheme },
      el("button", { type: "button", class: "scheme-view", id: "scheme-view-" + s.scheme, "aria-pressed": viewed ? "true" : "false",
                     onclick: () => viewScheme(s.scheme) },
        el("span", { class: "scheme-name", text: s.name || "—" }),
        el("span", { class: "scheme-number", text: "#" + s.scheme })),
      s.active ? el("span", { class: "badge active-badge", text: t("active") }) : null,
      s.active ? null : el("button", { type: "button", class: "make-active", id: "make-active-" + s.scheme,
                                        "aria-label": t("makeActive") + ": " + schemeLabel(s),
                                        onclick: () => makeActive(s.scheme) }, t("makeActive")));
    list.append(item);
  }
  if (focused) {
    const again = document.getElementById(focused) ||
                  document.getElementById(focused.replace("make-active-", "scheme-view-"));
    if (again) again.focus();
  }
  for (const side of ["a", "b"]) {
    const select = document.getElementById("compare-" + side);
    const keep = state.compare[side];
    // Made anew only when the schemes change, not under a user choosing.
    const wanted = state.schemes.map(s => s.scheme + " " + schemeLabel(s)).join("\n");
    if (select.dataset.made !== wanted) {
      select.replaceChildren(...state.schemes.map(s => el("option", { value: s.scheme, text: schemeLabel(s) })));
      select.dataset.made = wanted;
    }
    if (keep !== null && select.value !== String(keep)) select.value = String(keep);
  }
  const viewedScheme = state.schemes.find(s => s.scheme === state.viewed);
  document.getElementById("scheme-name").textContent = viewedScheme ? schemeLabel(viewedScheme) : "";
}

async function loadSchemes() {
  const { doc } = await api("GET", "schemes");
  const text = JSON.stringify([doc.schemes, doc.active]);
  const changed = text !== state.schemesText;
  state.schemesText = text;
  state.schemes = doc.schemes || [];
  state.active = doc.active === undefined ? null : doc.active;
  if (state.viewed === null || !state.schemes.some(s => s.scheme === state.viewed)) {
    state.viewed = state.active !== null ? state.active : (state.schemes[0] || {}).scheme ?? null;
  }
  if (state.compare.a === null && state.schemes.length) state.compare.a = state.schemes[0].scheme;
  if (state.compare.b === null && state.schemes.length)
    state.compare.b = (state.schemes[1] || state.schemes[0]).scheme;
  if (changed) renderSchemes();
  return doc;
}

// ---- the settings table

function valuesOf(part) {
  return part && Array.isArray(part.values) ? part.values : [];
}

function labelsOf(part) {
  return part && Array.isArray(part.labels) ? part.labels : [];
}

// What the controls start from: the user's stored (pending) values when
// there are any, else what the host gets.
function shownValues(f) {
  if (state.drafts.has(f.id)) return state.drafts.get(f.id);
  if (f.pending && f.user) return valuesOf(f.user);
  return valuesOf(f.current);
}

function parameterCount(f) {
  const choices = state.choices.get(f.id);
  if (choices) return choices.length;
  return Math.max(valuesOf(f.current).length, 1);
}

function isOnOff(f) {
  const choices = state.choices.get(f.id);
  if (choices) return choices.length === 1 && valuesOf(choices[0]).length === 0;
  return valuesOf(f.current).length === 1;
}

function defaultNote(f, index) {
  const d = state.diff.get(f.id + "/" + index);
  if (!d || !d.default) return null;
  const origin = d.default_origin || {};
  let text = t("defaultIs") + ": " + (d.default.label ?? "") + " (" + d.default.value + ")";
  if (origin.file) {
    text += " — " + t("from") + " " + origin.file;
    if (origin.line) text += ", " + t("line") + " " + origin.line;
    if (origin.key) text += " (" + origin.key + ")";
  }
  return text;
}

function sideCell(f, index, side) {
  const cell = el("td", { "data-label": t(side) });
  const choices = (state.choices.get(f.id) || [])[index];
  const shown = shownValues(f)[index];
  const hostValue = valuesOf(f.current)[index];
  const controlId = "fn-" + f.id + "-" + index;
  const label = f.name + ", " + (isOnOff(f) ? t("on") : t(side));
  let control;
  if (isOnOff(f)) {
    control = el("input", { type: "checkbox", id: controlId, "aria-label": label, class: "onoff" });
    control.checked = Number(shown) !== 0;
    control.addEventListener("change", () => setDraft(f, 0, control.checked ? 1 : 0));
    cell.append(el("label", { class: "onoff-label" }, control, " ", t("on")));
  } else {
    control = el("select", { id: controlId, "aria-label": label });
    if (choices) {
      const values = valuesOf(choices);
      const labels = labelsOf(choices);
      values.forEach((v, i) => control.append(el("option", { value: v, text: labels[i] ?? String(v) })));
      if (!values.includes(shown)) {
        // A stored value that is no choice: shown as it is, so that
        // nothing changes unless the user picks another.
        control.append(el("option", { value: shown, text: String(shown) }));
      }
    } else {
      const labels = f.pending && f.user && !state.drafts.has(f.id) ? labelsOf(f.user) : labelsOf(f.current);
      control.append(el("option", { value: shown, text: labels[index] ?? String(shown ?? "") }));
      control.disabled = true;
    }
    control.value = String(shown);
    control.addEventListener("change", () => setDraft(f, index, Number(control.value)));
    cell.append(control);
  }
  const draft = state.drafts.has(f.id) && state.drafts.get(f.id)[index] !== (f.pending && f.user ? valuesOf(f.user) : valuesOf(f.current))[index];
  const pending = !draft && f.pending && f.user && valuesOf(f.user)[index] !== hostValue;
  if (draft) cell.classList.add("draft");
  if (pending) cell.classList.add("pending");
  const note = defaultNote(f, index);
  if (note) {
    cell.classList.add("differs");
    const tipId = controlId + "-default";
    cell.append(el("span", { class: "tip", id: tipId, role: "note", text: note }));
    control.setAttribute("aria-describedby", tipId);
    cell.title = note;
  }
  return cell;
}

function renderRow(f) {
  const row = el("tr", { id: "fn-" + f.id, "data-id": f.id });
  row.append(el("th", { scope: "row", class: "fn-name" }, f.name,
                f.pending ? el("span", { class: "badge pending-badge", text: t("pending") }) : null));
  if (isOnOff(f)) {
    const cell = sideCell(f, 0, "ac");
    cell.colSpan = 2;
    cell.classList.add("both");
    row.append(cell);
  } else {
    for (let i = 0; i < parameterCount(f); ++i) row.append(sideCell(f, i, i === 0 ? "ac" : "dc"));
  }
  row.append(el("td", { class: "host", "data-label": t("host") }, labelsOf(f.current).join(" / ")));
  row.append(el("td", { class: "row-actions" },
    el("button", { type: "button", class: "reset-one", "aria-label": t("resetOne") + ": " + f.name,
                   onclick: () => resetFunction(f.id) }, t("reset"))));
  if (state.drafts.has(f.id)) row.classList.add("has-draft");
  return row;
}

// Rows are made anew, except the one the user is on (an open drop-down
// would close under them): it follows when focus leaves it. `all` makes
// that row too, keeping focus on the same control.
function renderSettings(all) {
  const body = document.querySelector("#settings tbody");
  const focused = body.contains(document.activeElement) ? document.activeElement : null;
  const focusedRow = focused && focused.tagName === "SELECT" ? focused.closest("tr") : null;
  const functions = (state.status && state.status.functions) || [];
  const old = [...body.children];
  state.renderLater = false;
  functions.forEach((f, i) => {
    const current = old[i];
    if (!all && current && current === focusedRow && current.dataset.id === String(f.id)) {
      state.renderLater = true;
      return;
    }
    const row = renderRow(f);
    if (current) body.replaceChild(row, current);
    else body.append(row);
  });
  for (let i = functions.length; i < old.length; ++i) old[i].remove();
  if (focused && !body.contains(focused) && focused.id) {
    const again = document.getElementById(focused.id);
    if (again) again.focus();
  }
  const pendingHere = state.drafts.size > 0 || (state.status && state.status.pending);
  document.getElementById("apply").classList.toggle("has-pending", !!pendingHere);
  document.getElementById("discard").disabled = state.drafts.size === 0;
}

function setDraft(f, index, value) {
  const base = f.pending && f.user ? valuesOf(f.user) : valuesOf(f.current);
  const values = (state.drafts.get(f.id) || base).slice();
  values[index] = value;
  if (values.every((v, i) => v === base[i])) state.drafts.delete(f.id);
  else state.drafts.set(f.id, values);
  renderSettings(true);
}

async function loadChoices(functions) {
  const missing = functions.filter(f => !state.choices.has(f.id));
  let next = 0;
  const worker = async () => {
    while (next < missing.length) {
      const f = missing[next++];
      const { ok, doc } = await api("GET", "show", { scheme: state.viewed, id: f.id });
      if (ok && Array.isArray(doc.choices)) state.choices.set(f.id, doc.choices);
    }
  };
  await Promise.all([worker(), worker(), worker(), worker()]);
  if (missing.length) renderSettings();
  if (state.choices.size >= functions.length && !performance.getEntriesByName("dezodi-choices").length)
    performance.mark("dezodi-choices");
}

async function loadDiff() {
  const { doc } = await api("GET", "diff", { scheme: state.viewed });
  state.diff = new Map();
  for (const s of doc.schemes || []) {
    for (const v of s.values || []) {
      const index = v.parameter === "DC" ? 1 : 0;
      state.diff.set(v.id + "/" + index, v);
    }
  }
  return doc;
}

async function loadCommands() {
  const { doc } = await api("GET", "commands", { scheme: state.viewed });
  const records = doc.commands || [];
  const known = ["id", "event", "flag", "state", "param0", "param1", "reserved0", "reserved1"];
  const columns = known.filter(k => records.some(r => k in r));
  for (const r of records) for (const k of Object.keys(r)) if (!columns.includes(k)) columns.push(k);
  const table = document.getElementById("commands");
  table.tHead.replaceChildren(el("tr", {}, el("th", { scope: "col", text: "#" }),
                                   ...columns.map(c => el("th", { scope: "col", text: c }))));
  table.tBodies[0].replaceChildren(...records.map((r, i) =>
    el("tr", {}, el("td", { text: i, "data-label": "#" }), ...columns.map(c => el("td", { "data-label": c, text: r[c] ?? "" })))));
  const source = doc.source ? " (" + doc.source + ")" : "";
  document.getElementById("commands-note").textContent =
    (doc.count ?? records.length) + " " + t("records") + source;
  return doc;
}

async function loadStatus() {
  const { doc } = await api("GET", "status", { scheme: state.viewed });
  const text = JSON.stringify([doc.functions, doc.pending, doc.scheme]);
  const changed = text !== state.statusText;
  state.statusText = text;
  state.status = doc;
  return { doc, changed };
}

async function loadCompare() {
  const a = state.compare.a;
  const b = state.compare.b;
  if (a === null || b === null) return;
  const [left, right] = await Promise.all([api("GET", "status", { scheme: a }), api("GET", "status", { scheme: b })]);
  const name = n => { const s = state.schemes.find(x => x.scheme === n); return s ? schemeLabel(s) : "#" + n; };
  document.getElementById("compare-a-head").textContent = name(a);
  document.getElementById("compare-b-head").textContent = name(b);
  const rightById = new Map((right.doc.functions || []).map(f => [f.id, f]));
  const rows = (left.doc.functions || []).map(f => {
    const other = rightById.get(f.id);
    const differs = !other || JSON.stringify(valuesOf(f.current)) !== JSON.stringify(valuesOf(other.current));
    return el("tr", { class: differs ? "differs" : "", "data-id": f.id },
      el("th", { scope: "row" }, f.name, differs ? el("span", { class: "badge differs-badge", text: t("differs") }) : null),
      el("td", { "data-label": name(a), text: labelsOf(f.current).join(" / ") }),
      el("td", { "data-label": name(b), text: other ? labelsOf(other.current).join(" / ") : "—" }));
  });
  document.querySelector("#compare tbody").replaceChildren(...rows);
}

// Everything about the shown scheme, afresh.
function setBusy(delta) {
  state.busy += delta;
  document.body.dataset.busy = String(state.busy);
  document.body.setAttribute("aria-busy", state.busy > 0 ? "true" : "false");
}

async function refresh(notice, docs) {
  setBusy(1);
  try {
    const schemesDoc = await loadSchemes();
    const { doc: statusDoc } = await loadStatus();
    // The table first; the defaults' marks and the records follow.
    renderSchemes();
    renderSettings();
    if (!performance.getEntriesByName("dezodi-table").length) performance.mark("dezodi-table");
    const [diffDoc] = await Promise.all([loadDiff(), loadCommands()]);
    renderSettings();
    showMessages([...(docs || []), schemesDoc, statusDoc, diffDoc], notice);
    loadCompare();
    loadChoices(statusDoc.functions || []);
  } finally {
    setBusy(-1);
  }
}

async function viewScheme(scheme) {
  if (state.viewed !== scheme) state.drafts.clear();
  state.viewed = scheme;
  state.statusText = "";
  await refresh();
}

// ---- changes: each one a command of the tool

async function run(steps, notice) {
  setBusy(1);
  const docs = [];
  try {
    for (const step of steps) {
      const { ok, doc } = await api("POST", step.name, step.body);
      docs.push(doc);
      if (step.done) step.done(ok);
      if (!ok) {
        notice = null;
        break;
      }
    }
  } finally {
    setBusy(-1);
  }
  await refresh(notice, docs);
  return docs;
}

async function applyChanges() {
  const scheme = state.viewed;
  const steps = [];
  for (const [id, values] of state.drafts) {
    const body = { scheme, id, ac: values[0] };
    if (values.length > 1) body.dc = values[1];
    steps.push({ name: "set", body, done: ok => { if (ok) state.drafts.delete(id); } });
  }
  if (!steps.length && !(state.status && state.status.pending)) {
    showMessages([], t("nothing"));
    return;
  }
  steps.push({ name: "apply", body: { scheme } });
  await run(steps, t("applied"));
}

async function resetFunction(id) {
  state.drafts.delete(id);
  await run([{ name: "reset", body: { scheme: state.viewed, id } }], t("resetDone"));
}

async function resetScheme() {
  state.drafts.clear();
  await run([{ name: "reset", body: { scheme: state.viewed, all: true } }], t("resetDone"));
}

async function makeActive(scheme) {
  const s = state.schemes.find(x => x.scheme === scheme);
  await run([{ name: "set-active", body: { scheme } }], t("madeActive") + " " + (s ? schemeLabel(s) : scheme));
}

// ---- live: what another program changed shows within a second or two

async function poll() {
  if (state.busy === 0 && document.visibilityState !== "hidden") {
    try {
      const before = state.schemesText;
      await loadSchemes();
      const { changed } = await loadStatus();
      if (changed || before !== state.schemesText) {
        await Promise.all([loadDiff(), loadCommands()]);
        renderSettings();
        loadCompare();
      }
      // Choices that did not come (a busy store) are asked for again.
      if ((state.status.functions || []).some(f => !state.choices.has(f.id)))
        await loadChoices(state.status.functions);
    } catch (error) {
      // The next round tries again.
    }
  }
  setTimeout(poll, POLL_MS);
}

function start() {
  for (const node of document.querySelectorAll("[data-word]")) node.textContent = t(node.dataset.word);
  document.title = t("title") + " — dezodi";
  document.getElementById("apply").addEventListener("click", applyChanges);
  document.getElementById("discard").addEventListener("click", () => { state.drafts.clear(); renderSettings(); });
  document.getElementById("reset-scheme").addEventListener("click", resetScheme);
  for (const side of ["a", "b"]) {
    document.getElementById("compare-" + side).addEventListener("change", event => {
      state.compare[side] = Number(event.target.value);
      loadCompare();
    });
  }
  document.querySelector("#settings tbody").addEventListener("focusout", () => {
    setTimeout(() => { if (state.renderLater) renderSettings(); }, 0);
  });
  refresh().then(() => {
    document.body.dataset.ready = "1";
    performance.mark("dezodi-ready");
    setTimeout(poll, POLL_MS);
  });
}

start();
