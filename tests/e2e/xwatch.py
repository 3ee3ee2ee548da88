"""Watches the program's windows from the X server's side.

Every top-level window created on the server is followed: when it is mapped and
unmapped, and every change of its opacity (_NET_WM_WINDOW_OPACITY), each with
the server's own time stamp, so what reached the server when can be checked
however slow the watcher itself is.
"""

import struct
import threading

from Xlib import X, display
from Xlib.error import XError
from Xlib.ext import record


class Watcher:
    def __init__(self, display_name):
        self.d = display.Display(display_name)
        self.opacity_atom = self.d.intern_atom("_NET_WM_WINDOW_OPACITY")
        # UTF-8 first: WM_NAME holds compound text for names outside Latin-1.
        self.name_atoms = [self.d.intern_atom("_NET_WM_NAME"), self.d.intern_atom("WM_NAME")]
        self.utf8 = self.d.intern_atom("UTF8_STRING")
        self.events = []  # (server ms, window id, kind, value)
        self.names = {}
        self.lock = threading.Lock()
        root = self.d.screen().root
        root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.d.flush()
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()
        self.requests = Recorder(display_name, [self.opacity_atom, *self.name_atoms])

    def stop(self):
        self.running = False
        self.requests.stop()

    def compositor_running(self):
        """Whether a compositing manager owns the screen's compositing selection."""
        d = display.Display(self.d.get_display_name())
        try:
            atom = d.intern_atom(f"_NET_WM_CM_S{d.get_default_screen()}")
            return d.get_selection_owner(atom) != X.NONE
        finally:
            d.close()

    def _follow(self, window):
        try:
            window.change_attributes(event_mask=X.StructureNotifyMask | X.PropertyChangeMask)
            self.d.flush()
        except XError:
            return
        # Named or mapped before the watch began (the watcher may run late on a
        # loaded machine): no event will tell.
        name = self._name(window)
        if name:
            with self.lock:
                self.names[window.id] = name
        try:
            if window.get_attributes().map_state != X.IsUnmapped:
                self._record(0, window.id, "map")
        except XError:
            pass

    def _name(self, window):
        for atom in self.name_atoms:
            try:
                prop = window.get_full_property(atom, X.AnyPropertyType)
            except XError:
                return None
            if prop is not None and prop.value:
                v = prop.value
                return v.decode("utf-8", "replace") if isinstance(v, bytes) else str(v)
        return None

    def _opacity(self, window):
        try:
            prop = window.get_full_property(self.opacity_atom, X.AnyPropertyType)
        except XError:
            return None
        if prop is None or not len(prop.value):
            return 1.0
        return prop.value[0] / 0xFFFFFFFF

    def _record(self, time, wid, kind, value=None):
        with self.lock:
            self.events.append((time, wid, kind, value))

    def _run(self):
        last_time = 0
        while self.running:
            try:
                e = self.d.next_event()
            except Exception:  # the server went away
                return
            t = getattr(e, "time", None)
            if t:
                last_time = t
            if e.type == X.CreateNotify:
                self._follow(e.window)
            elif e.type == X.MapNotify and e.window.id == e.event.id:
                self._record(last_time, e.window.id, "map")
            elif e.type == X.UnmapNotify and e.window.id == e.event.id:
                self._record(last_time, e.window.id, "unmap")
            elif e.type == X.PropertyNotify:
                if e.atom == self.opacity_atom:
                    self._record(e.time, e.window.id, "opacity", self._opacity(e.window))
                elif e.atom in self.name_atoms:
                    name = self._name(e.window)
                    if name:
                        with self.lock:
                            self.names[e.window.id] = name

    # --- reading -------------------------------------------------------------------------------

    def windows_named(self, title):
        with self.lock:
            return [w for w, n in self.names.items() if n == title]

    def history(self, title):
        """The events of the windows with that title, in order."""
        ids = set(self.windows_named(title))
        with self.lock:
            return [e for e in self.events if e[1] in ids]

    def icon_pixels(self, title):
        """The first image of the icon a window of that title carries (_NET_WM_ICON):
        (width, height, ARGB values), or None."""
        atom = self.d.intern_atom("_NET_WM_ICON")
        for wid in self.windows_named(title):
            d = display.Display(self.d.get_display_name())
            try:
                prop = d.create_resource_object("window", wid).get_full_property(
                    atom, X.AnyPropertyType)
                if prop is not None and len(prop.value) > 2:
                    w, h = prop.value[0], prop.value[1]
                    return w, h, list(prop.value[2:2 + w * h])
            except XError:
                pass
            finally:
                d.close()
        return None

    def was_mapped(self, title):
        return any(kind == "map" for _, _, kind, _ in self.history(title))

    def opacity_steps(self, title):
        """(server ms, opacity) of each change below fully opaque."""
        return [(t, v) for t, _, kind, v in self.history(title)
                if kind == "opacity" and v is not None and v < 0.999]


class Recorder:
    """The requests every client sends to map and unmap windows and to set their
    names and opacity, recorded by the server itself (the RECORD extension), each
    with the server time it was carried out at. Unlike events read afterwards,
    this misses nothing and tells each value exactly, however far behind this
    process runs."""

    MAP, UNMAP, CHANGE_PROPERTY, DELETE_PROPERTY = 8, 10, 18, 19

    def __init__(self, display_name, atoms):
        self.control = display.Display(display_name)
        self.data = display.Display(display_name)
        if not self.control.has_extension("RECORD"):
            raise AssertionError("the X server has no RECORD extension")
        self.atoms = {a: self.control.get_atom_name(a) for a in atoms}
        self.requests = []  # (server ms, window id, kind, value)
        self.lock = threading.Lock()
        self.context = self.control.record_create_context(
            record.FromClientTime, [record.AllClients],
            [{"core_requests": (self.MAP, self.DELETE_PROPERTY), "core_replies": (0, 0),
              "ext_requests": (0, 0, 0, 0), "ext_replies": (0, 0, 0, 0),
              "delivered_events": (0, 0), "device_events": (0, 0), "errors": (0, 0),
              "client_started": False, "client_died": False}])
        self.control.sync()
        self.started = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()
        if not self.started.wait(30):
            raise AssertionError("the X server did not start recording requests")

    def _run(self):
        try:
            self.data.record_enable_context(self.context, self._reply)
        except Exception:  # noqa: BLE001 - the server went away
            pass

    def stop(self):
        try:
            self.control.record_disable_context(self.context)
            self.control.sync()
        except Exception:  # noqa: BLE001 - the server went away
            pass
        self.thread.join(5)

    def _reply(self, reply):
        if reply.category == record.StartOfData:
            self.started.set()
            return
        if reply.category != record.FromClient:
            return
        data = reply.data if isinstance(reply.data, bytes) else reply.data.encode("latin-1")
        order = ">" if reply.client_swapped != (struct.pack("=H", 1) == b"\x00\x01") else "<"
        found = []
        pos = 0
        while pos + 8 <= len(data):
            (time,) = struct.unpack_from(order + "I", data, pos)
            opcode = data[pos + 4]
            (length,) = struct.unpack_from(order + "H", data, pos + 6)
            start, size = pos + 4, 4 * length
            if length == 0:  # a big request: the real length follows
                (size,) = struct.unpack_from(order + "I", data, pos + 8)
                size *= 4
                start += 4
            body = data[start:start + size]
            pos += 4 + size + (4 if length == 0 else 0)
            if len(body) < 8:
                continue
            (window,) = struct.unpack_from(order + "I", body, 4)
            if opcode == self.MAP:
                found.append((time, window, "map", None))
            elif opcode == self.UNMAP:
                found.append((time, window, "unmap", None))
            elif opcode in (self.CHANGE_PROPERTY, self.DELETE_PROPERTY) and len(body) >= 12:
                (atom,) = struct.unpack_from(order + "I", body, 8)
                name = self.atoms.get(atom)
                if name is None:
                    continue
                if opcode == self.DELETE_PROPERTY:
                    found.append((time, window, name, None))
                    continue
                fmt = body[16]
                (units,) = struct.unpack_from(order + "I", body, 20)
                value = body[24:24 + units * fmt // 8]
                if fmt == 32 and units:
                    value = struct.unpack_from(order + "I", value)[0]
                found.append((time, window, name, value))
        with self.lock:
            self.requests.extend(found)

    def windows_named(self, title):
        """Ids of the windows whose latest name is that title (the toolkit names a
        window after the program before it gives it its own title)."""
        latest = {}
        with self.lock:
            for _, w, kind, v in self.requests:
                if kind in ("_NET_WM_NAME", "WM_NAME") and v:
                    latest[w] = v
        wanted = title.encode("utf-8")
        return {w for w, v in latest.items() if v == wanted}

    def opacity(self, title):
        """(server ms, opacity 0..1) of each opacity request on the windows of that
        title, in the order the server carried them out; removing the property makes
        the window opaque (1.0)."""
        ids = self.windows_named(title)
        with self.lock:
            return [(t, 1.0 if v is None else v / 0xFFFFFFFF)
                    for t, w, kind, v in self.requests
                    if w in ids and kind == "_NET_WM_WINDOW_OPACITY"]

    def history(self, title):
        """(server ms, window id, kind, value) of the recorded requests on windows of
        that title, in order; kind is "map", "unmap" or a property's name."""
        ids = self.windows_named(title)
        with self.lock:
            return [e for e in self.requests if e[1] in ids]
