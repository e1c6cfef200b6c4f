#include "server/http/page_layout.h"

#include <cstdio>

#include "server/http/html_text.h"
#include "server/http/web_assets.h"

namespace velta::http {

namespace {

// Sundays and holidays red, Saturdays blue, as in the desktop calendars.
// Below 640 px the month is one column of days and the team week one card
// per day, so that a phone never scrolls sideways.
constexpr char kStyle[] = R"css(
*{box-sizing:border-box}
body{margin:0;font-family:"Noto Sans CJK JP","IPAPGothic",sans-serif;
 background:#f4f5f7;color:#222;font-size:15px}
main{max-width:1400px;margin:0 auto;padding:8px}
.offline{position:sticky;top:0;z-index:10;margin:0;padding:8px 12px;
 background:#b3261e;color:#fff;font-weight:bold;text-align:center}
.offline[hidden]{display:none}
header.bar{display:flex;flex-wrap:wrap;align-items:center;gap:8px 14px;
 margin-bottom:8px}
header.bar h1{font-size:1.5em;margin:0}
a{color:#0645ad}
a.nav{padding:4px 10px;border:1px solid #bbc;border-radius:6px;
 background:#fff;text-decoration:none}
.user{display:flex;flex-wrap:wrap;align-items:center;gap:6px 10px;
 margin-left:auto}
.user .name{font-weight:bold;overflow-wrap:anywhere}
.user form{margin:0}
.user button{font:inherit;font-size:.9em;padding:4px 10px;border:1px solid #bbc;
 border-radius:6px;background:#fff;color:#222;cursor:pointer}
a.login{padding:4px 14px;border-radius:6px;background:#1a4d8f;color:#fff;
 text-decoration:none;font-weight:bold}
.updated{color:#666;font-size:.85em;margin:0}
form.filter{margin:0}
section.today{background:#fff;border:1px solid #dde;border-radius:8px;
 padding:6px 12px;margin-bottom:8px}
section.today h2{font-size:1.05em;margin:2px 0 4px}
section.today ul{display:flex;flex-wrap:wrap;gap:4px 8px}
section.today .chip{font-size:.95em;padding:2px 8px;min-width:0;
 overflow-wrap:anywhere}
.none{color:#777}
.month{display:grid;grid-template-columns:repeat(7,minmax(0,1fr));gap:3px}
.wd{text-align:center;font-weight:bold;padding:2px 0}
.day{background:#fff;border:1px solid #dde;border-radius:6px;min-height:92px;
 padding:3px 4px;overflow-wrap:anywhere}
.day.pad{background:transparent;border:none}
.day.today{border:2px solid #e08a00;background:#fff8e6}
.dh{display:flex;align-items:center;gap:4px}
.dh .rk{margin-left:auto}
.num{font-weight:bold;font-size:1.1em}
a.num{color:inherit;text-decoration:none}
a.num:hover{text-decoration:underline}
.wdn{display:none}
.rk{color:#777;font-size:.75em}
.hn{font-size:.75em;color:#c00}
.sun .num,.hol .num,.wd.sun{color:#d00}
.sat .num,.wd.sat{color:#00c}
a.add{display:inline-flex;align-items:center;justify-content:center;flex:none;
 width:1.6em;height:1.6em;border-radius:50%;background:#e8f1ff;color:#1a4d8f;
 text-decoration:none;font-weight:bold;line-height:1}
a.add:hover,a.add:focus{background:#1a4d8f;color:#fff}
ul.chips{list-style:none;margin:3px 0 0;padding:0}
.chip{background:#e8f1ff;border-radius:4px;padding:1px 4px;margin:2px 0;
 font-size:.8em;line-height:1.35}
.chip b,ul.entries b{color:#1a4d8f;margin-right:3px}
a.edit{color:inherit;text-decoration:none}
a.edit:hover{text-decoration:underline}
.chip a.edit{display:block}
.week{display:grid;grid-template-columns:fit-content(9em) repeat(7,minmax(0,1fr));
 grid-auto-flow:column;background:#fff;border-left:1px solid #dde;
 border-top:1px solid #dde}
.week .names,.week .wday{display:contents}
.names>div,.wh,.cell{border-right:1px solid #dde;border-bottom:1px solid #dde;
 padding:4px;min-width:0;overflow-wrap:anywhere}
.names>div{background:#f8f9fb;font-weight:bold}
.wh{display:flex;flex-wrap:wrap;align-items:center;gap:0 6px}
.wh .num{font-size:1em}
.wh .hn{flex-basis:100%}
.wh a.add{margin-left:auto}
.wday.today>.wh,.wday.today>.cell{background:#fff8e6}
.cell .who,.wday>p.none{display:none}
.cell ul.chips{margin:0}
.dayview{max-width:720px;margin:0 auto}
.daynav{flex:1 1 100%;display:flex;align-items:center;gap:8px}
.daynav a.nav{display:inline-flex;align-items:center;min-height:48px;
 padding:0 14px;white-space:nowrap}
header.bar .daynav h1{flex:1;text-align:center;font-size:1.35em}
.daynav h1 small{display:block;font-size:.6em;font-weight:normal;color:#666}
p.facts{margin:0 0 8px;display:flex;flex-wrap:wrap;gap:4px 12px}
p.facts .hn{font-size:1em}
p.facts .rk{font-size:.9em}
.mark{background:#e08a00;color:#fff;border-radius:4px;padding:0 6px}
ul.entries{list-style:none;margin:0;padding:0}
ul.entries li{background:#fff;border:1px solid #dde;border-radius:8px;
 margin:0 0 6px;padding:12px 14px;min-height:48px;overflow-wrap:anywhere}
ul.entries a.edit{display:block;margin:-12px -14px;padding:12px 14px}
ul.entries a.edit::after{content:"›";float:right;margin-left:8px;color:#889}
.addbar{position:sticky;bottom:0;display:flex;justify-content:flex-end;
 margin-top:10px;padding:10px 0 14px;background:#f4f5f7}
a.bigadd{display:flex;align-items:center;justify-content:center;gap:6px;
 min-width:56px;min-height:56px;padding:0 22px;border-radius:28px;
 background:#1a4d8f;color:#fff;font-size:1.15em;font-weight:bold;
 text-decoration:none;box-shadow:0 2px 6px rgba(0,0,0,.25)}
a.bigadd span{font-size:1.5em;line-height:1}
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
 header.bar h1{font-size:1.25em}
 a.nav{padding:8px 12px}
 .month{grid-template-columns:1fr}
 .wd,.day.pad{display:none}
 .day{min-height:0}
 .wdn{display:inline}
 .dh a.num{flex:1;padding:6px 0}
 .dh a.num::after{content:" ›";color:#889;font-weight:normal}
 a.add{width:40px;height:40px;font-size:1.2em}
 .week{display:block;border:none;background:none}
 .week .names{display:none}
 .week .wday{display:block;background:#fff;border:1px solid #dde;
  border-radius:8px;margin-bottom:6px;padding:2px 10px 4px}
 .week .wday.today{border:2px solid #e08a00;background:#fff8e6}
 .wh,.cell,.wday.today>.wh,.wday.today>.cell{border:none;background:none;
  padding:4px 0}
 .wh .num{font-size:1.1em}
 .cell{display:flex;gap:8px;align-items:baseline;border-top:1px solid #eef}
 .cell.none{display:none}
 .cell .who{display:block;flex:0 0 5em;font-weight:bold;color:#1a4d8f}
 .cell ul.chips{flex:1;min-width:0}
 .wday>p.none{display:block;margin:2px 0 4px}
}
)css";

// Reloads the page's data when the server publishes: the event's data is
// the id of the newest list; the content is fetched again when it differs
// from the id the shown content was made from. The stream is read with
// fetch, as an EventSource hides the server's heartbeat comments: when it
// ends, fails or stays silent past 20 s (a heartbeat comes every 15 s) a
// banner says so and the stream is opened again; once it answers, the
// banner goes and the content is fetched again to catch up.
constexpr char kScript[] = R"js(
(function(){
 function bind(){
  var f=document.querySelector('form.filter select');
  if(f)f.addEventListener('change',function(){f.form.submit();});
 }
 bind();
 var banner=document.getElementById('offline');
 if(!banner||!window.fetch||!window.TextDecoder||!window.AbortController)return;
 var busy=false,again=false,down=false,heard=0,ctl=null,wait=0;
 function refresh(id){
  var c=document.getElementById('content');
  if(!c||(id&&c.getAttribute('data-version')===id))return;
  // A form being filled in is never replaced under the member's fingers.
  if(document.querySelector('form.entry,form.signin'))return;
  if(busy){again=true;return;}
  busy=true;
  fetch(location.href,{cache:'no-store'}).then(function(r){
   if(!r.ok)throw r.status;
   return r.text();
  }).then(function(t){
   var n=new DOMParser().parseFromString(t,'text/html').getElementById('content');
   if(n){document.getElementById('content').replaceWith(n);bind();}
  }).catch(function(){}).finally(function(){
   busy=false;
   if(again){again=false;refresh('');}
  });
 }
 function lost(){
  if(ctl){ctl.abort();ctl=null;}
  down=true;
  banner.hidden=false;
  clearTimeout(wait);
  wait=setTimeout(listen,3000);
 }
 function listen(){
  var mine=ctl=new AbortController(),buf='',dec=new TextDecoder(),catchup=false;
  heard=Date.now();
  fetch('/events',{cache:'no-store',signal:mine.signal}).then(function(r){
   // A session that ended (a page that needs sign-in): sign in again.
   if(r.status===401){
    if(ctl===mine)ctl=null;
    if(location.pathname!=='/login')location.href='/login?next='+encodeURIComponent(location.pathname+location.search);
    return;
   }
   if(!r.ok||!r.body)throw r.status;
   var rd=r.body.getReader();
   return (function pump(){return rd.read().then(function(x){
    if(x.done)throw 0;
    heard=Date.now();
    if(down){down=false;banner.hidden=true;catchup=true;}
    buf+=dec.decode(x.value,{stream:true});
    for(var i;(i=buf.indexOf('\n\n'))>=0;buf=buf.slice(i+2)){
     var m=/^data: ?(.*)$/m.exec(buf.slice(0,i));
     if(m){refresh(catchup?'':m[1]);catchup=false;}
    }
    return pump();
   });})();
  }).catch(function(){if(ctl===mine)lost();});
 }
 setInterval(function(){if(ctl&&Date.now()-heard>20000)lost();},2000);
 // A page the browser keeps for "back" lets go of its stream, which would
 // hold one of the few connections a browser opens to a server; it listens
 // again, and catches up, when it is shown again.
 addEventListener('pagehide',function(){
  clearTimeout(wait);
  if(ctl){var c=ctl;ctl=null;c.abort();}
 });
 addEventListener('pageshow',function(e){
  if(e.persisted&&!ctl){listen();refresh('');}
 });
 listen();
})();
)js";

}  // namespace

void AppendPageStart(std::string& out, std::string_view title,
                     const WebSnapshot& snapshot) {
  out +=
      "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width,"
      "initial-scale=1\"><meta name=\"theme-color\" content=\"#1a4d8f\">"
      "<link rel=\"manifest\" href=\"";
  out += kManifestPath;
  out += "\"><link rel=\"icon\" type=\"image/svg+xml\" href=\"";
  out += kSvgIconPath;
  out += "\"><link rel=\"apple-touch-icon\" href=\"";
  out += kAppleTouchIconPath;
  out += "\"><title>";
  AppendEscaped(out, title);
  out += "</title><style>";
  out += kStyle;
  out +=
      "</style></head>\n<body><p id=\"offline\" class=\"offline\" "
      "role=\"alert\" hidden>サーバーに接続していません</p>\n"
      "<main id=\"content\" data-version=\"";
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

bool CanWrite(const PageUser& user) { return user.writable && user.signed_in; }

void AppendUserBar(std::string& out, const PageUser& user) {
  if (!user.writable) return;
  if (!user.signed_in) {
    out +=
        "<div class=\"user\"><a class=\"login\" href=\"/login\">ログイン"
        "</a></div>";
    return;
  }
  out += "<div class=\"user\"><span class=\"name\">";
  AppendEscaped(out, user.member);
  out +=
      "</span><form method=\"post\" action=\"/logout\"><input "
      "type=\"hidden\" name=\"csrf\" value=\"";
  AppendEscaped(out, user.csrf);
  out += "\"><button type=\"submit\">ログアウト</button></form></div>";
}

void AppendAddLink(std::string& out, const CivilDate& date,
                   const CivilDate& today, const PageUser& user,
                   std::string_view css_class) {
  if (!CanWrite(user)) return;
  const int32_t julius = DateToJulius(date.year, date.month, date.day);
  const CivilDate start = WindowStart(today), end = WindowEnd(today);
  if (julius < DateToJulius(start.year, start.month, start.day) ||
      julius >= DateToJulius(end.year, end.month, end.day)) {
    return;
  }
  const std::string label = std::to_string(date.month) + "月" +
                            std::to_string(date.day) + "日に予定を追加";
  out += "<a class=\"";
  out += css_class;
  out += "\" href=\"/add?date=" + IsoDate(date) + "\" title=\"" + label +
         "\" aria-label=\"" + label + "\">";
  out += css_class == "add" ? "＋" : "<span>＋</span>予定を追加";
  out += "</a>";
}

void AppendEntry(std::string& out, const WebSnapshot& snapshot,
                 const WebEntry& entry, bool with_member,
                 const PageUser& user) {
  const bool link = CanWrite(user);
  if (link) {
    out += "<a class=\"edit\" href=\"/edit?id=";
    AppendEscaped(out, QueryEncoded(entry.id));
    out += "\">";
  }
  if (with_member && entry.member >= 0) {
    out += "<b>";
    AppendEscaped(out, snapshot.members[entry.member]);
    out += "</b>";
  }
  AppendEscaped(out, entry.member >= 0 ? entry.text : entry.entry);
  if (link) out += "</a>";
}

std::string IsoDate(const CivilDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d",
                static_cast<int>(date.year), date.month, date.day);
  return text;
}

std::string DayListPath(const CivilDate& date) {
  return "/day?date=" + IsoDate(date);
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
