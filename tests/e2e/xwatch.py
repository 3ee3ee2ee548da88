"""Watches the program's windows from the X server's side.

Every top-level window created on the server is followed: when it is mapped and
unmapped, and every change of its opacity (_NET_WM_WINDOW_OPACITY), each with
the server's own time stamp, so what reached the server when can be checked
however slow the watcher itself is.
"""

import threading

from Xlib import X, display
from Xlib.error import XError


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

    def stop(self):
        self.running = False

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
