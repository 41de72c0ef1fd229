#!/usr/bin/env python3
"""Asks Ardour to open a plug-in's own window when it loads a session.

  session_ui.py SESSION.ardour ROUTE PLUGIN

Writes <Extra><UI><Window name="P-<route id>-<processor id>" visible="1" custom-ui="1"/> for the processor
named PLUGIN on the route named ROUTE (Ardour keeps its open windows there; custom-ui asks for the plug-in's
own editor rather than Ardour's controls). Prints the window's name.
"""
import sys
import xml.etree.ElementTree as ET


def main():
    path, route_name, plugin_name = sys.argv[1:4]
    tree = ET.parse(path)
    root = tree.getroot()
    route = next(r for r in root.iter("Route") if r.get("name") == route_name)
    processor = next(p for p in route.iter("Processor") if p.get("name") == plugin_name)
    name = "P-%s-%s" % (route.get("id"), processor.get("id"))
    extra = root.find("Extra")
    if extra is None:
        extra = ET.SubElement(root, "Extra")
    ui = extra.find("UI")
    if ui is None:
        ui = ET.SubElement(extra, "UI")
    for old in [w for w in ui.findall("Window") if w.get("name") == name]:
        ui.remove(old)
    ET.SubElement(ui, "Window", {"name": name, "visible": "1", "custom-ui": "1"})
    tree.write(path, encoding="UTF-8", xml_declaration=True)
    print(name)


main()
