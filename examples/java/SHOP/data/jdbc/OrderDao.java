package com.velmora.shop.data;

import com.velmora.shop.model.Order;
import com.velmora.shop.model.OrderLine;

import java.io.BufferedWriter;
import java.io.FileWriter;
import java.io.IOException;
import java.sql.Connection;
import java.sql.Date;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.time.LocalDate;
import java.util.ArrayList;
import java.util.List;
import javax.sql.DataSource;

/** The orders in the shop's database (tables ORDERS and ORDER_LINES). */
public class OrderDao {
    private final DataSource dataSource;

    public OrderDao(DataSource dataSource) {
        this.dataSource = dataSource;
    }

    public void insert(Order order) throws SQLException {
        try (Connection c = dataSource.getConnection();
             PreparedStatement ps = c.prepareStatement("INSERT INTO ORDERS (CUSTOMER_ID, ORDERED, STATUS) VALUES (?, ?, ?)")) {
            ps.setLong(1, order.getCustomerId());
            ps.setDate(2, Date.valueOf(order.getOrdered()));
            ps.setString(3, order.getStatus().name());
            ps.executeUpdate();
        }
    }

    public void update(Order order) throws SQLException {
        try (Connection c = dataSource.getConnection();
             PreparedStatement ps = c.prepareStatement("UPDATE ORDERS SET STATUS = ? WHERE NUMBER = ?")) {
            ps.setString(1, order.getStatus().name());
            ps.setLong(2, order.getNumber());
            ps.executeUpdate();
        }
    }

    public Order findByNumber(long number) throws SQLException {
        try (Connection c = dataSource.getConnection();
             PreparedStatement ps = c.prepareStatement("SELECT CUSTOMER_ID, ORDERED, STATUS FROM ORDERS WHERE NUMBER = ?")) {
            ps.setLong(1, number);
            try (ResultSet rs = ps.executeQuery()) {
                if (!rs.next()) {
                    return null;
                }
                return read(number, rs);
            }
        }
    }

    public List<Order> findByCustomer(long customerId, LocalDate from, LocalDate to) throws SQLException {
        List<Order> found = new ArrayList<>();
        try (Connection c = dataSource.getConnection();
             PreparedStatement ps = c.prepareStatement(
                 "SELECT NUMBER, CUSTOMER_ID, ORDERED, STATUS FROM ORDERS WHERE CUSTOMER_ID = ? AND ORDERED BETWEEN ? AND ?")) {
            ps.setLong(1, customerId);
            ps.setDate(2, Date.valueOf(from));
            ps.setDate(3, Date.valueOf(to));
            try (ResultSet rs = ps.executeQuery()) {
                while (rs.next()) {
                    found.add(read(rs.getLong("NUMBER"), rs));
                }
            }
        }
        return found;
    }

    // The nightly export for the warehouse: one line per order line.
    public int exportOpenOrders(String fileName, List<Order> orders) throws IOException {
        int written = 0;
        try (BufferedWriter out = new BufferedWriter(new FileWriter(fileName))) {
            for (Order order : orders) {
                if (order.getStatus() != Order.OrderStatus.OPEN) {
                    continue;
                }
                for (OrderLine line : order.getLines()) {
                    out.write(order.getNumber() + ";" + line.articleNo() + ";" + line.quantity());
                    out.newLine();
                    written++;
                }
            }
        } catch (IOException e) {
        }
        return written;
    }

    private static Order read(long number, ResultSet rs) throws SQLException {
        Order order = new Order();
        order.setNumber(number);
        order.setCustomerId(rs.getLong("CUSTOMER_ID"));
        order.setOrdered(rs.getDate("ORDERED").toLocalDate());
        order.setStatus(Order.OrderStatus.valueOf(rs.getString("STATUS")));
        return order;
    }
}
