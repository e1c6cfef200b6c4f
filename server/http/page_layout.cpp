#include "server/http/page_layout.h"

#include <cstdio>

#include "server/http/html_text.h"

namespace velta::http {

namespace {

// Sundays and holidays red, Saturdays blue, as in the desktop calendars.
constexpr char kStyle[] = R"css(
*{box-sizing:border-box}
body{margin:0;font-family:"Noto Sans CJK JP","IPAPGothic",sans-serif;
 background:#f4f5f7;color:#222;font-size:15px}
main{max-width:1400px;margin:0 auto;padding:8px}
header.bar{display:flex;flex-wrap:wrap;align-items:center;gap:8px 14px;
 margin-bottom:8px}
header.bar h1{font-size:1.5em;margin:0}
a{color:#0645ad}
a.nav{padding:4px 10px;border:1px solid #bbc;border-radius:6px;
 background:#fff;text-decoration:none}
.updated{color:#666;font-size:.85em;margin:0}
form.filter{margin:0}
section.today{background:#fff;border:1px solid #dde;border-radius:8px;
 padding:6px 12px;margin-bottom:8px}
section.today h2{font-size:1.05em;margin:2px 0 4px}
section.today ul{display:flex;flex-wrap:wrap;gap:4px 8px}
section.today .chip{font-size:.95em;padding:2px 8px}
.none{color:#777}
.month{display:grid;grid-template-columns:repeat(7,minmax(0,1fr));gap:3px}
.wd{text-align:center;font-weight:bold;padding:2px 0}
.day{background:#fff;border:1px solid #dde;border-radius:6px;min-height:92px;
 padding:3px 4px;overflow-wrap:anywhere}
.day.pad{background:transparent;border:none}
.day.today{border:2px solid #e08a00;background:#fff8e6}
.dh{display:flex;justify-content:space-between;align-items:baseline;gap:4px}
.num{font-weight:bold;font-size:1.1em}
.wdn{display:none}
.rk{color:#777;font-size:.75em}
.hn{font-size:.75em;color:#c00}
.sun .num,.hol .num,.wd.sun,th.sun,th.hol{color:#d00}
.sat .num,.wd.sat,th.sat{color:#00c}
ul.chips{list-style:none;margin:3px 0 0;padding:0}
.chip{background:#e8f1ff;border-radius:4px;padding:1px 4px;margin:2px 0;
 font-size:.8em;line-height:1.35}
.chip b{color:#1a4d8f;margin-right:3px}
.scroll{overflow-x:auto}
table.week{border-collapse:collapse;width:100%;min-width:760px;background:#fff}
table.week th,table.week td{border:1px solid #dde;padding:4px;vertical-align:top;
 overflow-wrap:anywhere}
table.week thead th{font-weight:normal;text-align:left}
table.week thead th .num{font-size:1em}
table.week tbody th{text-align:left;white-space:nowrap;background:#f8f9fb;
 position:sticky;left:0}
table.week td.today,table.week th.today{background:#fff8e6}
table.week td ul{list-style:none;margin:0;padding:0}
ol.changes{list-style:none;margin:0;padding:0;max-width:960px}
li.change{background:#fff;border:1px solid #dde;border-radius:8px;
 padding:6px 12px;margin-bottom:6px}
.ch{display:flex;flex-wrap:wrap;align-items:baseline;gap:2px 12px}
.ch time{font-weight:bold}
.ch .who{overflow-wrap:anywhere}
.ch .road{background:#eef0f4;border-radius:4px;padding:0 6px;font-size:.85em}
.ch .addr{color:#777;font-size:.8em}
ul.lines{list-style:none;margin:4px 0 0;padding:0}
ul.lines li{border-radius:4px;padding:1px 6px;margin:2px 0;font-size:.95em;
 overflow-wrap:anywhere}
ul.lines li.add{background:#e9f7ec}
ul.lines li.del{background:#fdecec}
.add .sign{color:#1a7f37;font-weight:bold}
.del .sign{color:#c62828;font-weight:bold}
ul.lines b{color:#1a4d8f;margin-right:3px}
ul.lines li.more{color:#666}
li.change p.none{margin:4px 0 0}
@media (max-width:640px){
 body{font-size:14px}
 .month{grid-template-columns:1fr}
 .wd,.day.pad{display:none}
 .day{min-height:0}
 .wdn{display:inline}
}
)css";

// Reloads the page's data when the server publishes: the event's data is
// the id of the newest list; the content is fetched again when it differs
// from the id the shown content was made from.
constexpr char kScript[] = R"js(
(function(){
 var f=document.querySelector('form.filter select');
 if(f)f.addEventListener('change',function(){f.form.submit();});
 if(!window.EventSource||!window.fetch)return;
 var busy=false;
 function refresh(id){
  var c=document.getElementById('content');
  if(!c||c.getAttribute('data-version')===id||busy)return;
  busy=true;
  fetch(location.href,{cache:'no-store'}).then(function(r){return r.text();})
  .then(function(t){
   var n=new DOMParser().parseFromString(t,'text/html').getElementById('content');
   if(n)document.getElementById('content').replaceWith(n);
   var g=document.querySelector('form.filter select');
   if(g)g.addEventListener('change',function(){g.form.submit();});
  }).finally(function(){busy=false;});
 }
 var es=new EventSource('/events');
 es.addEventListener('published',function(e){refresh(e.data);});
})();
)js";

}  // namespace

void AppendPageStart(std::string& out, std::string_view title,
                     const WebSnapshot& snapshot) {
  out +=
      "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width,"
      "initial-scale=1\"><title>";
  AppendEscaped(out, title);
  out += "</title><style>";
  out += kStyle;
  out += "</style></head>\n<body><main id=\"content\" data-version=\"";
  AppendEscaped(out, snapshot.id);
  out += "\">\n";
}

void AppendPageEnd(std::string& out) {
  out += "</main>\n<script>";
  out += kScript;
  out += "</script></body></html>\n";
}

void AppendChangesLink(std::string& out) {
  out += " <a href=\"/changes\">最近の変更</a>";
}

std::string DayClasses(const DayFacts& facts) {
  std::string classes;
  if (facts.weekday == 1) classes += " sun";
  if (facts.weekday == 7) classes += " sat";
  if (!facts.holiday.empty()) classes += " hol";
  return classes;
}

std::string UpdatedText(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[64];
  std::snprintf(text, sizeof text, "最終更新 %04d/%02d/%02d %d:%02d:%02d",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace velta::http
